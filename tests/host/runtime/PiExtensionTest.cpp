/*
 * Tests PiExtension::install and PiExtension::cached on a temporary home folder, with answers
 * built in memory. answerFor() turns a list of files into the JSON answer, whose digest also names
 * the folder the files must end up in. The first tests install valid answers and then look at
 * storing, reuse and repair after damage. BrokenAnswer changes one part of a valid answer and
 * expects a refusal that writes nothing. The last test runs several installs into one home at
 * once.
 */
#include "host/runtime/PiExtension.h"
#include "host/HostError.h"
#include "host/signing/Sha256Hex.h"
#include "tests/host/runtime/RuntimeFiles.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>
#include <sys/stat.h>

using namespace RuntimeFiles;

namespace {

struct File
{
    QString path;
    QString content;
};

// Builds the text of SHA256SUMS: one line per file with path, a single space, the hex digest and a
// line feed. The lines are sorted, here auth.ts, hold-2.ts, index.ts, so the bundle's digest does
// not depend on the order of the files. The sha256sum tool puts two characters between digest and
// name and has the digest first, so its output would not match.
QString sumsOf(const QList<File>& files)
{
    QStringList lines;
    for (const File& file : files)
        lines.append(file.path + u' ' + sha256Hex(file.content.toUtf8()) + u'\n');
    lines.sort();
    return lines.join(QString());
}

// The digest is taken over the UTF-8 bytes of the content, the same bytes that are expected on
// disk.
QJsonObject fileJson(const File& file)
{
    return {{QStringLiteral("path"), file.path},
            {QStringLiteral("content"), file.content},
            {QStringLiteral("sha256"), sha256Hex(file.content.toUtf8())}};
}

// Vudi's answer for the files, in the order given.
QJsonObject answerFor(const QList<File>& files)
{
    QJsonArray array;
    for (const File& file : files)
        array.append(fileJson(file));
    return {{QStringLiteral("sha256"), sha256Hex(sumsOf(files).toUtf8())},
            {QStringLiteral("files"), array}};
}

const QList<File> extension = {
    {QStringLiteral("index.ts"),
     QStringLiteral("import auth from './auth';\nexport default auth;\n")},
    {QStringLiteral("auth.ts"), QStringLiteral("export default function auth() {} // \u00e9\n")},
    {QStringLiteral("hold-2.ts"), QStringLiteral("export const hold = 2;\n")},
};

class Extension : public ::testing::Test
{
protected:
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    // The SHA-256 of the sums text. As it names the folder, different contents lead to different
    // folders.
    QString bundle() const
    {
        return answerFor(extension).value(QLatin1String("sha256")).toString();
    }
    QString folder() const { return home() + QStringLiteral("/extension/") + bundle(); }
    QString index() const { return folder() + QStringLiteral("/index.ts"); }
    // A place outside home for the targets of links. Nothing exists there until a test creates it.
    QString elsewhere() const { return m_root.filePath(QStringLiteral("elsewhere")); }

    QString install(const QJsonObject& answer) { return PiExtension::install(answer, home()); }

    // Returns the HostError instead of throwing it, so that a test can compare its parts. When the
    // install succeeds it returns the code "none", which no row expects, so the comparison fails.
    // Exceptions of other types pass through.
    HostError refusal(const QJsonObject& answer)
    {
        try {
            install(answer);
        } catch (const HostError& error) {
            return error;
        }
        return HostError(QStringLiteral("none"), QStringLiteral("installed"));
    }

private:
    QTemporaryDir m_root;
};

TEST_F(Extension, StoresTheFilesAndTheirSumsUnderTheBundleDigest)
{
    EXPECT_EQ(install(answerFor(extension)), index());

    for (const File& file : extension)
        EXPECT_EQ(read(folder() + u'/' + file.path), file.content.toUtf8());
    EXPECT_EQ(read(folder() + QStringLiteral("/SHA256SUMS")), sumsOf(extension).toUtf8());
    // The folder that holds the bundles is open to its owner only.
    EXPECT_EQ(modeOf(home() + QStringLiteral("/extension")), 0700);
    EXPECT_EQ(entries(home() + QStringLiteral("/extension")), QStringList{bundle()})
        << "no staging folder stays";
    EXPECT_EQ(PiExtension::cached(folder(), bundle()), index());
}

TEST_F(Extension, TheOrderOfTheFilesDoesNotMatter)
{
    // Reversing changes the JSON array but not the sorted sums, so the digest, and with it the
    // folder, must stay the same.
    const QList<File> reversed(extension.rbegin(), extension.rend());
    EXPECT_EQ(answerFor(reversed).value(QLatin1String("sha256")), bundle());
    EXPECT_EQ(install(answerFor(reversed)), index());
}

TEST_F(Extension, AFolderThatVerifiesIsKeptWithoutReadingTheAnswersFiles)
{
    install(answerFor(extension));
    // The inode numbers tell reuse from replacement: a newly published folder would hold the same
    // bytes in new files, which reading the content could not reveal.
    struct stat before = {};
    ::stat(QFile::encodeName(index()).constData(), &before);

    // The same digest with broken files: the folder on disk decides, so nothing is checked.
    QJsonObject answer = answerFor(extension);
    answer.insert(QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("path"), 1}}});
    EXPECT_EQ(install(answer), index());

    struct stat after = {};
    ::stat(QFile::encodeName(index()).constData(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "nothing was written again";
}

TEST_F(Extension, AFolderThatNoLongerVerifiesIsWrittenAgain)
{
    // One way to spoil a valid install. The function gets the bundle's folder and a path outside
    // home where it can put the target of a link.
    struct Damage
    {
        const char* name;
        std::function<void(const QString& folder, const QString& elsewhere)> apply;
    };
    const Damage damages[] = {
        {"one byte changed",
         [](const QString& folder, const QString&) {
             QByteArray bytes = read(folder + QStringLiteral("/auth.ts"));
             // Turns the first letter of "export" into a capital. The length stays the same, so
             // only the digest can reveal the change.
             bytes[0] = 'E';
             put(folder + QStringLiteral("/auth.ts"), bytes);
         }},
        {"a listed file removed",
         [](const QString& folder, const QString&) {
             QFile::remove(folder + QStringLiteral("/hold-2.ts"));
         }},
        {"a file replaced by a link to the same content",
         [](const QString& folder, const QString& elsewhere) {
             // The content behind the link still has the listed digest, so the link itself must be
             // the reason for the folder not to verify.
             put(elsewhere + QStringLiteral("/auth.ts"), read(folder + QStringLiteral("/auth.ts")));
             QFile::remove(folder + QStringLiteral("/auth.ts"));
             QFile::link(elsewhere + QStringLiteral("/auth.ts"),
                         folder + QStringLiteral("/auth.ts"));
         }},
        {"sums with CR LF line ends",
         [](const QString& folder, const QString&) {
             QByteArray sums = read(folder + QStringLiteral("/SHA256SUMS"));
             // The listed digests are still right, but the bundle's digest was taken over line
             // feeds alone, so the text no longer hashes to the folder's name.
             put(folder + QStringLiteral("/SHA256SUMS"), sums.replace("\n", "\r\n"));
         }},
        {"the folder replaced by a link to a valid copy",
         [](const QString& folder, const QString& elsewhere) {
             // QDir::rename does not create the target's parent, so that comes first. The copy
             // keeps the digest as its name and stays complete, which leaves the link as the only
             // thing wrong.
             QDir().mkpath(elsewhere);
             const QString copy = elsewhere + u'/' + QFileInfo(folder).fileName();
             QDir().rename(folder, copy);
             QFile::link(copy, folder);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each round starts from a valid install, so a case does not build on the damage of the
        // one before.
        install(answerFor(extension));
        damage.apply(folder(), elsewhere());
        // Shows that the damage was noticed before it is repaired. Without this check, a case that
        // changed nothing would pass as well.
        EXPECT_EQ(PiExtension::cached(folder(), bundle()), std::nullopt);

        EXPECT_EQ(install(answerFor(extension)), index());

        // Reading through a link would give the right content too, so the checks for links are
        // needed to show that real files and a real folder are back.
        EXPECT_FALSE(isLink(folder()));
        for (const File& file : extension) {
            EXPECT_FALSE(isLink(folder() + u'/' + file.path));
            EXPECT_EQ(read(folder() + u'/' + file.path), file.content.toUtf8());
        }
        EXPECT_EQ(PiExtension::cached(folder(), bundle()), index());
        // Clears the link targets so that nothing from this round is in the way of the next.
        QDir(elsewhere()).removeRecursively();
    }
}

TEST_F(Extension, ALinkedFolderIsRemovedButNotWhatItPointsTo)
{
    install(answerFor(extension));
    QDir().mkpath(elsewhere());
    const QString copy = elsewhere() + QStringLiteral("/copy");
    ASSERT_TRUE(QDir().rename(folder(), copy));
    // The bundle's path is now a link to the moved folder. The repair has to remove the link
    // itself; deleting recursively through it would empty the copy, which the last check would
    // show.
    ASSERT_TRUE(QFile::link(copy, folder()));

    EXPECT_EQ(install(answerFor(extension)), index());

    EXPECT_FALSE(isLink(folder()));
    EXPECT_EQ(read(copy + QStringLiteral("/index.ts")), extension[0].content.toUtf8());
}

TEST_F(Extension, SumsThatDoNotNameIndexDoNotVerify)
{
    // Everything here agrees: the file matches its line and the folder is named after the digest
    // of the sums. What is missing is index.ts, without which there is nothing to load.
    const QList<File> files = {{QStringLiteral("auth.ts"), QStringLiteral("a")}};
    QDir().mkpath(home() + QStringLiteral("/extension"));
    const QString sums = sumsOf(files);
    const QString bundle = sha256Hex(sums.toUtf8());
    const QString folder = home() + QStringLiteral("/extension/") + bundle;
    put(folder + QStringLiteral("/auth.ts"), "a");
    put(folder + QStringLiteral("/SHA256SUMS"), sums.toUtf8());
    EXPECT_EQ(PiExtension::cached(folder, bundle), std::nullopt);
    // The same folder, asked for under a digest its sums do not have.
    EXPECT_EQ(PiExtension::cached(folder, QString(64, u'a')), std::nullopt)
        << "another bundle's name";
}

TEST_F(Extension, UnlistedFilesDoNotMatter)
{
    install(answerFor(extension));
    // Verification goes by the files named in SHA256SUMS. A file that is not listed neither breaks
    // it nor causes a new install.
    put(folder() + QStringLiteral("/notes.txt"), "anything");
    EXPECT_EQ(PiExtension::cached(folder(), bundle()), index());
}

// One edit to a valid answer and the error it must lead to.
struct Broken
{
    const char* name;
    std::function<void(QJsonObject&)> edit;
    const char* code;
    const char* message;
};

void PrintTo(const Broken& broken, std::ostream* out)
{
    *out << broken.name;
}

// Changes one key of one file, or removes it when the value is undefined. Digests are left as they
// were, which is what makes a changed content a mismatch. toArray() and toObject() return copies,
// so the file has to be put back into the array and the array back into the answer.
void editFile(QJsonObject& answer, int index, const QString& key, const QJsonValue& value)
{
    QJsonArray files = answer.value(QLatin1String("files")).toArray();
    QJsonObject file = files[index].toObject();
    if (value.isUndefined())
        file.remove(key);
    else
        file.insert(key, value);
    files[index] = file;
    answer.insert(QStringLiteral("files"), files);
}

class BrokenAnswer : public Extension, public ::testing::WithParamInterface<Broken>
{};

TEST_P(BrokenAnswer, IsRefusedBeforeAnythingIsWritten)
{
    QJsonObject answer = answerFor(extension);
    GetParam().edit(answer);

    const HostError error = refusal(answer);

    EXPECT_EQ(error.code(), QString::fromUtf8(GetParam().code));
    EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(error.status(), 0);
    // Holds for the mismatches as well: all files are checked before the first one is written, so
    // a bad second file does not leave the first one behind.
    EXPECT_EQ(entries(home() + QStringLiteral("/extension")), QStringList());
}

// The three messages that several rows share: the first for an unusable digest or file list, the
// second for one unusable file entry, the third for a bundle whose digest or contents do not fit.
const char* const none = "Vudi sent no Pi extension.";
const char* const malformed = "Vudi sent a malformed extension file.";
const char* const mismatch = "The Pi extension does not match its SHA-256.";

INSTANTIATE_TEST_SUITE_P(
    Answers, BrokenAnswer,
    ::testing::Values(
        Broken{"UpperCaseDigest",
               [](QJsonObject& a) {
                   // The same digest value in capitals is refused. It would also give the folder
                   // another name than the lower-case form.
                   a.insert(QStringLiteral("sha256"),
                            a.value(QLatin1String("sha256")).toString().toUpper());
               },
               "bad_response", none},
        Broken{"ShortDigest",
               [](QJsonObject& a) {
                   // One character short of the 64 hex digits of a SHA-256.
                   a.insert(QStringLiteral("sha256"),
                            a.value(QLatin1String("sha256")).toString().left(63));
               },
               "bad_response", none},
        Broken{"NoDigest", [](QJsonObject& a) { a.remove(QStringLiteral("sha256")); },
               "bad_response", none},
        Broken{"EmptyFiles",
               [](QJsonObject& a) { a.insert(QStringLiteral("files"), QJsonArray()); },
               "bad_response", none},
        Broken{"FilesNotAnArray",
               [](QJsonObject& a) { a.insert(QStringLiteral("files"), QJsonObject()); },
               "bad_response", none},
        Broken{"AFileNotAnObject",
               [](QJsonObject& a) {
                   QJsonArray files = a.value(QLatin1String("files")).toArray();
                   // Added after three valid files, so the whole list must be looked at. An entry
                   // that is no object gives the message for an unusable list, not the one for a
                   // malformed file.
                   files.append(QStringLiteral("index.ts"));
                   a.insert(QStringLiteral("files"), files);
               },
               "bad_response", none},
        Broken{"UpperCaseName",
               [](QJsonObject& a) {
                   editFile(a, 1, QStringLiteral("path"), QStringLiteral("Auth.ts"));
               },
               "bad_response", malformed},
        Broken{"OtherEnding",
               [](QJsonObject& a) {
                   editFile(a, 1, QStringLiteral("path"), QStringLiteral("auth.js"));
               },
               "bad_response", malformed},
        Broken{"FolderPart",
               [](QJsonObject& a) {
                   // A name must be a plain file name. A folder part is refused here, and the next
                   // row has one that would lead out of the bundle's folder.
                   editFile(a, 1, QStringLiteral("path"), QStringLiteral("lib/auth.ts"));
               },
               "bad_response", malformed},
        Broken{"ParentPart",
               [](QJsonObject& a) {
                   editFile(a, 1, QStringLiteral("path"), QStringLiteral("../auth.ts"));
               },
               "bad_response", malformed},
        Broken{"ContentNotText",
               [](QJsonObject& a) { editFile(a, 1, QStringLiteral("content"), 5); }, "bad_response",
               malformed},
        Broken{
            "NoFileDigest",
            [](QJsonObject& a) { editFile(a, 2, QStringLiteral("sha256"), QJsonValue::Undefined); },
            "bad_response", malformed},
        Broken{
            "ContentChanged",
            [](QJsonObject& a) { editFile(a, 1, QStringLiteral("content"), QStringLiteral("x")); },
            "checksum_mismatch", "auth.ts does not match its SHA-256."},
        Broken{
            "BundleOfOtherFiles",
            [](QJsonObject& a) { a.insert(QStringLiteral("sha256"), sha256Hex("something else")); },
            "checksum_mismatch", mismatch},
        Broken{"NoIndex",
               [](QJsonObject& a) {
                   // answerFor() computes matching digests for the two remaining files, so the
                   // missing index.ts alone causes the refusal.
                   const QList<File> files = {extension[1], extension[2]};
                   a = answerFor(files);
               },
               "checksum_mismatch", mismatch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extension, InstallsAtTheSameTimeTakeTurns)
{
    // Every thread installs the same bundle into the same home; without turns one could remove
    // the folder another has just published and fail its final check.
    constexpr int count = 8;
    // Atomic, because the threads add to it at the same time.
    std::atomic<int> installed{0};
    std::vector<std::unique_ptr<QThread>> threads;
    const QJsonObject answer = answerFor(extension);
    const QString home = this->home();
    for (int i = 0; i < count; ++i) {
        // The counter is captured by reference, which holds because all threads are waited for
        // before the function ends; the answer and the path are copied. The catch is needed
        // because an exception leaving a thread would end the whole test program. A failed install
        // simply leaves the counter below 8.
        threads.emplace_back(QThread::create([&installed, answer, home] {
            try {
                if (QFileInfo::exists(PiExtension::install(answer, home)))
                    ++installed;
            } catch (const std::exception&) {
            }
        }));
    }
    // Started only after all have been created, so that their installs overlap as much as
    // possible.
    for (auto& thread : threads)
        thread->start();
    // The threads must have ended before the counter is read, and before the QThread objects are
    // destroyed, as destroying a running QThread is a fatal error.
    for (auto& thread : threads)
        thread->wait();

    EXPECT_EQ(installed.load(), count);
    EXPECT_EQ(PiExtension::cached(folder(), bundle()), index());
    EXPECT_EQ(entries(home + QStringLiteral("/extension")), QStringList{bundle()});
}

} // namespace
