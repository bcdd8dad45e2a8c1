/*
 * Runs PiRuntime::installNode against a fake distribution site and checks what it returns or
 * throws, what stays on disk and which requests arrived. A test builds an archive, registers it at
 * archivePath(), pins a digest through release() and then blocks in install(). Replies have to be
 * registered before install(), because the request goes out while it waits. The runtime folder and
 * the folder for temporary files are both fresh for each test, so a leftover in either one comes
 * from the install under test.
 */
#include "client/api/TransportError.h"
#include "host/HostError.h"
#include "host/runtime/PiRuntime.h"
#include "host/signing/Sha256Hex.h"
#include "tests/host/ScopedVariable.h"
#include "tests/host/runtime/RuntimeFiles.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace RuntimeFiles;

namespace {

QString topFolder()
{
    return NodeRelease::folderName();
}

QString archivePath()
{
    // The version is written out here, while the folder name comes from NodeRelease. A new Node
    // version has to be entered here as well, and in the log text the first test expects.
    return QStringLiteral("/dist/v24.21.0/") + topFolder() + QStringLiteral(".tar.gz");
}

// One runtime folder, a private temporary folder to see the download's file in, and the fake
// distribution site.
class NodeInstall : public ::testing::Test
{
protected:
    NodeInstall() : m_tmp("TMPDIR", QFile::encodeName(m_temporary.path())) {}

    QString runtime() const { return m_root.path(); }
    QString node() const
    {
        return runtime() + QLatin1Char('/') + topFolder() + QStringLiteral("/bin/node");
    }

    // Pins the digest of the given bytes for the current platform only. Passing bytes other than
    // the ones served is how a test gets a checksum mismatch, and where no download is expected
    // any bytes will do.
    NodeRelease release(const QByteArray& archive) const
    {
        return {
            vudi.url(u""), {{NodeRelease::platformKey(), sha256Hex(archive)}}, vudi.clientTls()};
    }

    void serve(const QByteArray& archive, int status = 200)
    {
        FakeReply reply;
        reply.status = status;
        reply.body = archive;
        vudi.on("GET", archivePath(), reply);
    }

    // Blocks until the install task ends. A failure of the task comes out of this call as an
    // exception, so the tests can catch HostError or TransportError around it.
    QString install(const NodeRelease& release)
    {
        return awaitTask(PiRuntime::installNode(
            runtime(), [this](const QString& text) { logged.append(text); }, release));
    }

    // TMPDIR points to this folder during the test, so a download that was not removed would be
    // listed here.
    QStringList temporaryFiles() const { return entries(m_temporary.path()); }

    FakeVudi vudi;
    QStringList logged;

private:
    // The order of these members matters: m_temporary must exist before the constructor hands its
    // path to m_tmp, and m_tmp is destroyed first, while the folder is still there.
    QTemporaryDir m_root;
    QTemporaryDir m_temporary;
    ScopedVariable m_tmp;
};

TEST_F(NodeInstall, DownloadsChecksUnpacksAndPublishesTheArchive)
{
    const QByteArray archive = nodeArchive(topFolder());
    serve(archive);

    EXPECT_EQ(install(release(archive)), node());

    EXPECT_TRUE(QFileInfo(node()).isExecutable());
    EXPECT_EQ(entries(runtime()), QStringList{topFolder()}) << "no staging folder stays";
    EXPECT_EQ(temporaryFiles(), QStringList()) << "the download is removed";
    EXPECT_EQ(logged, QStringList{QStringLiteral("Downloading Node v24.21.0\u2026")});
    // An ASSERT, because the next lines index the first request and must not run on an empty list.
    ASSERT_EQ(vudi.requests().size(), 1);
    EXPECT_EQ(vudi.requests()[0].method, "GET");
    EXPECT_EQ(vudi.requests()[0].path, archivePath());
}

TEST_F(NodeInstall, AnExecutableNodeInPlaceMeansNoRequest)
{
    put(node(), fakeNode(), executableMode);
    // A file that no archive holds: the executable node alone decides that nothing is installed,
    // whatever else lies in the folder.
    put(runtime() + QLatin1Char('/') + topFolder() + QStringLiteral("/stray"), "anything");

    // The pinned digest matches nothing on disk. It plays no part here, since a node already in
    // place is not checked against the archive's digest.
    EXPECT_EQ(install(release("unused")), node());

    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(NodeInstall, ANodeFileThatIsNotExecutableIsInstalledAgain)
{
    // Written without executableMode, so the path exists but does not count as an installed Node.
    put(node(), "half written");
    const QByteArray archive = nodeArchive(topFolder());
    serve(archive);

    EXPECT_EQ(install(release(archive)), node());

    EXPECT_EQ(read(node()), fakeNode());
    EXPECT_EQ(vudi.requests().size(), 1);
}

// One answer of the site and the HostError it must lead to. With wrongDigest the archive is served
// unchanged and the pin is made from other bytes.
struct Refusal
{
    const char* name;
    int status;
    bool wrongDigest;
    const char* code;
    const char* message;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class NodeRefusal : public NodeInstall, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(NodeRefusal, FailsBeforeAnythingIsUnpackedAndLeavesNothing)
{
    const Refusal refusal = GetParam();
    const QByteArray archive = nodeArchive(topFolder());
    serve(archive, refusal.status);
    // In the rows with a bad status the pin does match the body, so the status alone must cause
    // the refusal. In the WrongDigest row the status is 200 and only the pin is off.
    const NodeRelease pinned = release(refusal.wrongDigest ? QByteArray("other") : archive);

    try {
        install(pinned);
        // FAIL() returns from the test, so the checks of the folders below run only after an
        // exception was caught.
        FAIL() << "installed";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QString::fromUtf8(refusal.code));
        EXPECT_EQ(error.message(), QString::fromUtf8(refusal.message));
        // The site's status is not passed on: even for a 404 answer the error's own status is 0.
        EXPECT_EQ(error.status(), 0);
    }
    EXPECT_EQ(entries(runtime()), QStringList()) << "no staging folder, nothing published";
    EXPECT_EQ(temporaryFiles(), QStringList()) << "the download is removed";
}

// Success means more than a 2xx status: 204 is refused like 404 and 500. The 302 here carries no
// Location header, so there is nothing to follow. The names become part of the test names, where
// GoogleTest allows no spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, NodeRefusal,
    ::testing::Values(
        Refusal{"NotFound", 404, false, "download_failed", "Node could not be downloaded."},
        Refusal{"ServerError", 500, false, "download_failed", "Node could not be downloaded."},
        Refusal{"Redirect", 302, false, "download_failed", "Node could not be downloaded."},
        Refusal{"NoContent", 204, false, "download_failed", "Node could not be downloaded."},
        Refusal{"WrongDigest", 200, true, "checksum_mismatch",
                "The Node download does not match its pinned SHA-256."}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain of redirects from the archive's address: each hop's path and where it points.
struct RedirectRow
{
    const char* name;
    // Each pair is the Location to send and the status to send it with, as text. "{origin}" stands
    // for the fake site's own address, which is known only once the site runs.
    QList<std::pair<const char*, const char*>> hops;
    // Where the chain ends: the archive, or other bytes.
    bool servesTheArchive;
    // The failure's code; none when the install succeeds.
    const char* code;
    // The requests the site receives, the first included.
    int requests;
};

void PrintTo(const RedirectRow& row, std::ostream* out)
{
    *out << row.name;
}

class NodeRedirect : public NodeInstall, public ::testing::WithParamInterface<RedirectRow>
{};

TEST_P(NodeRedirect, FollowsAFewSafeRedirectsAndStillChecksTheDigest)
{
    const RedirectRow& row = GetParam();
    const QByteArray archive = nodeArchive(topFolder());
    // Walks the chain and registers a redirect at each address, then moves on to the path it
    // points to. For "/1", "/2" the archive's path answers with a redirect to /1, and /1 with one
    // to /2; the last reply is then registered at /2.
    QString from = archivePath();
    for (const auto& [to, status] : row.hops) {
        FakeReply reply;
        reply.status = QByteArray(status).toInt();
        const QByteArray location =
            QByteArray(to).replace("{origin}", vudi.originText().toLatin1());
        vudi.on("GET", from, reply.withHeader("Location", location));
        // Only the path is kept, so a hop to another host also gets its last reply registered on
        // the fake site. Should the scheme check fail to stop the install, the request count would
        // still have to be 1.
        from = QUrl::fromEncoded(location).path();
    }
    FakeReply last;
    last.body = row.servesTheArchive ? archive : QByteArray("other bytes");
    vudi.on("GET", from, last);

    if (!row.code) {
        EXPECT_EQ(install(release(archive)), node());
        EXPECT_TRUE(QFileInfo(node()).isExecutable());
    } else {
        try {
            install(release(archive));
            FAIL() << "installed";
        } catch (const HostError& error) {
            EXPECT_EQ(error.code(), QString::fromUtf8(row.code));
        }
        EXPECT_EQ(entries(runtime()), QStringList());
    }
    // The count shows where following stops. FiveHops makes 6 requests, the archive's path and /1
    // to /5, and the sixth brings the archive. SixHops also makes 6, but the reply at /5 is a
    // sixth redirect, so /6 is never asked for although it would serve the archive.
    EXPECT_EQ(vudi.requests().size(), row.requests);
    EXPECT_EQ(temporaryFiles(), QStringList()) << "the download is removed";
}

INSTANTIATE_TEST_SUITE_P(
    Chains, NodeRedirect,
    ::testing::Values(
        RedirectRow{"AnotherPath", {{"/mirror/node.tar.gz", "302"}}, true, nullptr, 2},
        RedirectRow{"AbsoluteAddress", {{"{origin}/mirror/node.tar.gz", "301"}}, true, nullptr, 2},
        RedirectRow{"FiveHops",
                    {{"/1", "302"}, {"/2", "307"}, {"/3", "308"}, {"/4", "303"}, {"/5", "302"}},
                    true,
                    nullptr,
                    6},
        RedirectRow{"SixHops",
                    {{"/1", "302"},
                     {"/2", "302"},
                     {"/3", "302"},
                     {"/4", "302"},
                     {"/5", "302"},
                     {"/6", "302"}},
                    true,
                    "download_failed",
                    6},
        RedirectRow{"PlainHttpElsewhere",
                    {{"http://nodejs.invalid/node.tar.gz", "302"}},
                    true,
                    "download_failed",
                    1},
        RedirectRow{
            "AnotherScheme", {{"ftp://127.0.0.1/node.tar.gz", "302"}}, true, "download_failed", 1},
        RedirectRow{
            "OtherBytesAtTheEnd", {{"/mirror/node.tar.gz", "302"}}, false, "checksum_mismatch", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeInstall, APlatformWithoutAPinnedDigestIsUnsupported)
{
    // The only digest belongs to a platform key other than the current one, so the lookup fails
    // before a request is made or a line is logged.
    const NodeRelease release{
        vudi.url(u""), {{QStringLiteral("sunos-sparc"), QString(64, u'0')}}, vudi.clientTls()};
    try {
        install(release);
        FAIL() << "installed";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("unsupported"));
        EXPECT_EQ(error.message(),
                  QStringLiteral("No Node build for ") + NodeRelease::platformKey() + u'.');
    }
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(NodeInstall, AnArchiveWithAnotherTopFolderPublishesNothing)
{
    // The digest is pinned from this very archive and tar can unpack it. The failure therefore
    // comes at the last step, when the expected top folder is not there to be moved into place.
    const QByteArray archive =
        nodeArchive(QStringLiteral("node-v24.20.0-") + NodeRelease::platformKey());
    serve(archive);

    try {
        install(release(archive));
        FAIL() << "installed";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("install_failed"));
        EXPECT_EQ(error.message(), QStringLiteral("Could not move the install into ") + runtime() +
                                       QLatin1Char('/') + topFolder() + QLatin1Char('.'));
    }
    EXPECT_EQ(entries(runtime()), QStringList());
}

TEST_F(NodeInstall, AnArchiveTarCannotReadFailsWithTarsStatus)
{
    // Pinned from these same bytes, so the checksum passes and tar is the first to notice. The 2
    // in the message is the exit status GNU tar gives for a fatal error.
    const QByteArray archive = "not a gzip stream, but pinned all the same";
    serve(archive);

    try {
        install(release(archive));
        FAIL() << "installed";
    } catch (const HostError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("install_failed"));
        EXPECT_EQ(error.message(), QStringLiteral("tar -xzf failed (2)."));
    }
    EXPECT_EQ(entries(runtime()), QStringList());
    EXPECT_EQ(temporaryFiles(), QStringList());
}

TEST_F(NodeInstall, AnArchiveCutShortIsATransportFailure)
{
    const QByteArray archive = nodeArchive(topFolder());
    FakeReply reply;
    reply.body = archive;
    // The connection ends before the whole body has arrived. This must come out as a
    // TransportError, not as a checksum mismatch over the part received.
    vudi.on("GET", archivePath(), reply.droppedMidway());

    EXPECT_THROW(install(release(archive)), TransportError);
    EXPECT_EQ(entries(runtime()), QStringList());
    EXPECT_EQ(temporaryFiles(), QStringList());
}

TEST_F(NodeInstall, ASiteThatDoesNotAnswerIsATransportFailure)
{
    // Listening on port 0 lets the system choose a free port. Once the server is closed nothing
    // listens there, so the connection is refused at once instead of running into a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // The local variable hides the method of the same name from here on, hence this->.
    NodeRelease release = this->release("unused");
    release.site = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));

    EXPECT_THROW(install(release), TransportError);
    EXPECT_EQ(entries(runtime()), QStringList());
    EXPECT_EQ(temporaryFiles(), QStringList());
}

TEST_F(NodeInstall, AnEarlierInstallSurvivesAFailedOne)
{
    // Not executable, so it is installed again; the failure must leave it as it was.
    put(node(), "earlier");
    // The status fails the install before the digest counts, so the pin made from "unused" has no
    // effect on the result.
    serve(QByteArray(), 404);

    EXPECT_THROW(install(release("unused")), HostError);
    EXPECT_EQ(read(node()), "earlier");
}

} // namespace
