/*
 * Checks how an installation key becomes a public key and a set of signed request headers, and
 * checks the two text encodings those headers rely on. The signing tests build the expected
 * six-line text by hand and give it, the published public key and the signature to the openssl
 * program, so the signature is judged by code other than the host's own. One fixed secret makes
 * results repeatable, and default-built keys show what is drawn anew. fromBase64URL serves both as
 * the decoder for openssl's files and as the reference for the base64URL test.
 */
#include "host/signing/InstallationKey.h"
#include "host/HostError.h"
#include "host/signing/Base64URL.h"
#include "host/signing/Sha256Hex.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

// RFC 8032, test 1.
const QByteArray rfcSecret =
    QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QString rfcPublic = QStringLiteral("11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo");

// Decodes through Qt alone, independently of base64URL. Qt skips characters it cannot decode, so a
// malformed text shows up as wrong bytes and not as an error here.
QByteArray fromBase64URL(const QString& text)
{
    return QByteArray::fromBase64(text.toLatin1(),
                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Verifies an Ed25519 signature with the openssl command line, from the raw public key alone.
bool opensslVerifies(const QString& publicKey, const QByteArray& message, const QString& signature)
{
    // Must outlive the openssl process: the folder and the three files in it are deleted when the
    // function returns.
    const QTemporaryDir folder;
    // The file is closed as the lambda returns, which flushes it, so openssl finds the full
    // content under the returned path.
    const auto put = [&](const char* name, const QByteArray& data) {
        QFile file(folder.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return file.fileName();
    };
    // openssl takes no bare 32-byte key, so a fixed 12-byte DER prefix goes in front. The 44 bytes
    // become 60 base64 characters, which fit on one PEM line without wrapping.
    const QByteArray der =
        QByteArray::fromHex("302a300506032b6570032100") + fromBase64URL(publicKey);
    const QString pem = put("public.pem", "-----BEGIN PUBLIC KEY-----\n" + der.toBase64() +
                                              "\n-----END PUBLIC KEY-----\n");
    const QString input = put("message", message);
    const QString signatureFile = put("signature", fromBase64URL(signature));

    QProcess openssl;
    // Ed25519 signs the message itself and not a digest of it, hence -rawin.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-pubin"),
                   QStringLiteral("-inkey"), pem, QStringLiteral("-rawin"), QStringLiteral("-in"),
                   input, QStringLiteral("-sigfile"), signatureFile});
    openssl.waitForFinished();
    return openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

TEST(InstallationKey, PublicKeyIsTheStandardEd25519PublicKey)
{
    const InstallationKey key(rfcSecret);
    EXPECT_EQ(key.raw(), rfcSecret);
    EXPECT_EQ(key.publicKey(), rfcPublic);

    // Without an argument the constructor draws a new secret. Its 32 raw bytes are enough to
    // restore the same pair, and their public key takes 43 characters (256 bits at 6 per
    // character, rounded up).
    const InstallationKey fresh;
    EXPECT_EQ(fresh.raw().size(), 32);
    EXPECT_EQ(fresh.publicKey().size(), 43);
    EXPECT_EQ(InstallationKey(fresh.raw()).publicKey(), fresh.publicKey());
    EXPECT_NE(InstallationKey().raw(), fresh.raw());
}

TEST(InstallationKey, RefusesRawKeysThatAreNot32Bytes)
{
    // Covers no bytes, one byte too few and too many, and twice the right length: nothing is
    // padded or cut to fit.
    for (const int size : {0, 1, 31, 33, 64})
        EXPECT_THROW(InstallationKey(QByteArray(size, '\x01')), HostError) << size;
}

TEST(InstallationKey, SignsTheSixLineTextThatOpensslVerifies)
{
    struct Case
    {
        QString method;
        QString path;
        QString bind;
        QDateTime now;
        QByteArray expected;
    };
    // The first case shows that the method is signed in upper case, the query stays part of the
    // path, and 1700000000999 ms is cut to 1700000000 s, not rounded up. The second has a bind
    // outside ASCII, which pins the bytes that are hashed for the sixth line.
    const Case cases[] = {
        {QStringLiteral("post"), QStringLiteral("/api/voda/device/token?x=1"), QString(),
         QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::UTC),
         "velquarin-code-sig-v1\nPOST\n/api/voda/device/token?x=1\n1700000000\nfixed-nonce\n"
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QStringLiteral("GET"), QStringLiteral("/api/voda/connect"),
         QStringLiteral("t\u00f6k\u00e9n-\u00fc"), QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC),
         "velquarin-code-sig-v1\nGET\n/api/voda/connect\n5\nfixed-nonce\n"
         "1ba0cc8d7f227082d0f98308e4dd7139ab64ff45d1d970a18d0809be1834da66"},
    };
    const InstallationKey key(rfcSecret);
    for (const Case& c : cases) {
        const auto headers =
            key.headers(c.method, c.path, c.bind, c.now, QStringLiteral("fixed-nonce"));
        // Comparing the full key list also rules out an additional header.
        EXPECT_EQ(headers.keys(), (QList<QByteArray>{"x-velquarin-nonce", "x-velquarin-signature",
                                                     "x-velquarin-timestamp"}));
        // Index 3 of the signed text is its timestamp line; header and text must agree or the
        // receiver cannot rebuild what was signed.
        EXPECT_EQ(headers.value("x-velquarin-timestamp"), c.expected.split('\n').at(3));
        EXPECT_EQ(headers.value("x-velquarin-nonce"), QByteArray("fixed-nonce"));
        const QString signature = QString::fromLatin1(headers.value("x-velquarin-signature"));
        EXPECT_EQ(signature.size(), 86);
        EXPECT_TRUE(opensslVerifies(key.publicKey(), c.expected, signature))
            << c.expected.constData();
        // One more newline must break the signature. This pins that the text ends without one, and
        // that the checker is able to say no.
        EXPECT_FALSE(opensslVerifies(key.publicKey(), c.expected + "\n", signature));
    }
}

TEST(InstallationKey, DrawsAFreshNonceForEveryCall)
{
    const InstallationKey key;
    // Both calls share time, method, path and bind. Ed25519 is deterministic, so the signatures
    // can differ only through the nonce, whose 22 characters hold 16 bytes.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const auto first =
        key.headers(QStringLiteral("POST"), QStringLiteral("/p"), QStringLiteral("b"), now);
    const auto second =
        key.headers(QStringLiteral("POST"), QStringLiteral("/p"), QStringLiteral("b"), now);
    for (const auto& headers : {first, second})
        EXPECT_THAT(headers.value("x-velquarin-nonce").toStdString(),
                    testing::MatchesRegex("[A-Za-z0-9_-]{22}"));
    EXPECT_NE(first.value("x-velquarin-nonce"), second.value("x-velquarin-nonce"));
    EXPECT_NE(first.value("x-velquarin-signature"), second.value("x-velquarin-signature"));
    EXPECT_EQ(first.value("x-velquarin-timestamp"), second.value("x-velquarin-timestamp"));
}

TEST(Base64URL, UsesTheUrlAlphabetWithoutPadding)
{
    struct Case
    {
        QByteArray bytes;
        int length;
    };
    // Lengths without padding are the bits divided by 6, rounded up: 128 bits give 22, 256 give 43
    // and 512 give 86.
    const Case cases[] = {
        {QByteArray(16, '\xfb'), 22}, {QByteArray(32, '\xff'), 43}, {QByteArray(64, '\xfe'), 86}};
    for (const Case& c : cases) {
        const QString text = base64URL(c.bytes);
        EXPECT_EQ(text.size(), c.length);
        EXPECT_FALSE(text.contains(u'+') || text.contains(u'/') || text.contains(u'='))
            << text.toStdString();
        EXPECT_EQ(fromBase64URL(text), c.bytes);
    }
    // 24 set bits are four times the value 63, which is a slash in the standard alphabet and an
    // underscore here.
    EXPECT_EQ(base64URL(QByteArray(3, '\xff')), QStringLiteral("____"));
    // The 16 bits split into 62, 63 and a last group of 1011 filled with zeros to 44, which read
    // as "-", "_" and "s".
    EXPECT_EQ(base64URL(QByteArray(2, '\xfb')), QStringLiteral("-_s"));
}

// The digest is a line of the signed text, so upper-case digits would change the signed bytes.
TEST(Sha256Hex, GivesLowerCaseHexDigits)
{
    EXPECT_EQ(sha256Hex(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(sha256Hex("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace
