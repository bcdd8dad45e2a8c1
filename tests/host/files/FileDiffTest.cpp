/*
 * Asks Files::answer for files/diff and files/changes on real git repositories and compares the
 * JSON with documents written out by hand. The DiffSandbox constructor commits three files and
 * snapshots them as the session's start; a test then edits the working folder and asks what
 * differs. Edits must come after that snapshot, or they would belong to the start and show no
 * change. Expected diff documents begin as initialDocument() and pass through withChange(), so a
 * test spells out just the change and its hunks.
 */
#include "host/files/Files.h"
#include "host/files/Git.h"
#include "tests/host/files/DiffHunk.h"
#include "tests/host/files/FileSandbox.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// A repository with one committed file and a session that started from it.
class DiffSandbox : public FileSandbox
{
public:
    // The order is fixed: the files must exist before the commit, and the snapshot comes last so
    // that it holds all three. If no snapshot can be taken, m_start stays an empty string and the
    // constructor itself reports nothing.
    DiffSandbox()
    {
        GitSandbox::git({QStringLiteral("init"), QStringLiteral("-q")}, cwd());
        write(QStringLiteral("work/kept.txt"), "one\ntwo\nthree\n");
        write(QStringLiteral("work/edited.txt"), "a\nb\nc\n");
        write(QStringLiteral("work/removed.txt"), "bye\n");
        commitAll(cwd());
        m_start = Git::snapshot(cwd()).value_or(QString());
    }

    const QString& start() const { return m_start; }

    // Takes a path relative to the session's folder, so "kept.txt" here is the file that write()
    // calls "work/kept.txt". The document travels in the payload, which is why the result must be
    // empty. The checks are EXPECT, as a fatal ASSERT can't be used in a function that returns a
    // value.
    QJsonObject diff(const QString& path) const
    {
        const FileAnswer answer =
            Files::answer(QStringLiteral("files/diff"), session(m_start), params(path));
        EXPECT_EQ(answer.type, QStringLiteral("diff"));
        EXPECT_TRUE(answer.result.isEmpty());
        return json(answer.payload);
    }

    // Returns the bare JSON value instead of an object, so that a test can tell null, meaning no
    // comparison was possible, from an object with an empty file list. Passing nullopt gives a
    // session without a start.
    QJsonValue changes(std::optional<QString> start) const
    {
        const FileAnswer answer =
            Files::answer(QStringLiteral("files/changes"), session(std::move(start)), {});
        EXPECT_EQ(answer.type, QStringLiteral("diff"));
        return json(answer.payload)[QStringLiteral("changes")];
    }

private:
    // Set once in the constructor and handed to each session as its start; later edits in a test
    // don't move it.
    QString m_start;
};

// Holds every key of the document, since tests compare whole objects: a key added to or dropped
// from the answer fails them even if its value is null.
QJsonObject initialDocument(const QString& path)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("page"), 0},
            {QStringLiteral("pages"), 1},
            {QStringLiteral("baseline"), QStringLiteral("none")},
            {QStringLiteral("change"), QJsonValue::Null},
            {QStringLiteral("by"), QJsonValue::Null},
            {QStringLiteral("binary"), false},
            {QStringLiteral("tooLarge"), false},
            {QStringLiteral("linked"), false},
            {QStringLiteral("oldSize"), QJsonValue::Null},
            {QStringLiteral("newSize"), QJsonValue::Null},
            {QStringLiteral("cut"), 0},
            {QStringLiteral("hunks"), QJsonArray()}};
}

// Works on its own copy of the document. A null change means the path was compared and found
// equal, so "baseline" still becomes "start" while "by" stays null; with a change, "by" is
// "uncertain".
QJsonObject withChange(QJsonObject document, const QJsonValue& change, const QJsonArray& hunks)
{
    document[QStringLiteral("baseline")] = QStringLiteral("start");
    document[QStringLiteral("change")] = change;
    document[QStringLiteral("by")] =
        change.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("uncertain"));
    document[QStringLiteral("hunks")] = hunks;
    return document;
}

} // namespace

TEST(FileDiff, WithoutAStartTreeTheDocumentKeepsItsInitialValues)
{
    const DiffSandbox sandbox;
    // The file really differs from the commit, so a null change in the answer comes from the
    // session having no start, not from equal content.
    sandbox.write(QStringLiteral("work/kept.txt"), "changed\n");
    const FileAnswer answer = Files::answer(QStringLiteral("files/diff"), sandbox.session(),
                                            FileSandbox::params(QStringLiteral("kept.txt")));
    EXPECT_EQ(FileSandbox::json(answer.payload), initialDocument(QStringLiteral("kept.txt")));
}

TEST(FileDiff, ComparesOnePathWithTheStart)
{
    const DiffSandbox sandbox;
    sandbox.write(QStringLiteral("work/created.txt"), "new\n");
    sandbox.write(QStringLiteral("work/edited.txt"), "a\nB\nc\n");
    ASSERT_TRUE(QFile::remove(sandbox.path(QStringLiteral("work/removed.txt"))));

    EXPECT_EQ(sandbox.diff(QStringLiteral("kept.txt")),
              withChange(initialDocument(QStringLiteral("kept.txt")), QJsonValue::Null, {}));
    // An added file has no old side, hence 0,0 for it, and its single line gives 1,1 for the new
    // one.
    EXPECT_EQ(sandbox.diff(QStringLiteral("created.txt")),
              withChange(initialDocument(QStringLiteral("created.txt")), QStringLiteral("added"),
                         {diffHunk(0, 0, 1, 1, {QStringLiteral("+new")})}));
    // Context lines count on both sides: a, b, c make three old lines and a, B, c three new ones,
    // though four lines are listed.
    EXPECT_EQ(sandbox.diff(QStringLiteral("edited.txt")),
              withChange(initialDocument(QStringLiteral("edited.txt")), QStringLiteral("modified"),
                         {diffHunk(1, 3, 1, 3,
                                   {QStringLiteral(" a"), QStringLiteral("-b"),
                                    QStringLiteral("+B"), QStringLiteral(" c")})}));
    EXPECT_EQ(sandbox.diff(QStringLiteral("removed.txt")),
              withChange(initialDocument(QStringLiteral("removed.txt")), QStringLiteral("deleted"),
                         {diffHunk(1, 1, 0, 0, {QStringLiteral("-bye")})}));
}

TEST(FileDiff, TheFolderItselfDiffsEveryFileWithoutMixingTheirHeaders)
{
    const DiffSandbox sandbox;
    sandbox.write(QStringLiteral("work/edited.txt"), "a\nB\nc\n");
    sandbox.write(QStringLiteral("work/kept.txt"), "one\ntwo\nthree\nfour\n");
    // The empty path stands for the session's folder. Git then prints one header block per file,
    // and none of those header lines may end up in a hunk. The hunks of both files come in one
    // array, edited.txt before kept.txt.
    const QJsonObject document = sandbox.diff(QString());
    EXPECT_EQ(document[QStringLiteral("change")].toString(), QStringLiteral("modified"));
    EXPECT_EQ(document[QStringLiteral("hunks")].toArray(),
              (QJsonArray{diffHunk(1, 3, 1, 3,
                                   {QStringLiteral(" a"), QStringLiteral("-b"),
                                    QStringLiteral("+B"), QStringLiteral(" c")}),
                          diffHunk(1, 3, 1, 4,
                                   {QStringLiteral(" one"), QStringLiteral(" two"),
                                    QStringLiteral(" three"), QStringLiteral("+four")})}));
}

TEST(FileDiff, ABinaryChangeIsMarked)
{
    const DiffSandbox sandbox;
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty.
    sandbox.write(QStringLiteral("work/blob.bin"), QByteArray("\0\1\2", 3));
    const QJsonObject document = sandbox.diff(QStringLiteral("blob.bin"));
    EXPECT_EQ(document[QStringLiteral("change")].toString(), QStringLiteral("added"));
    EXPECT_TRUE(document[QStringLiteral("binary")].toBool());
    EXPECT_TRUE(document[QStringLiteral("hunks")].toArray().isEmpty());
}

TEST(FileDiff, DiffTextAboveTheLimitIsTooLargeAndAtTheLimitIsDecoded)
{
    const DiffSandbox sandbox;
    // One added line: the diff text grows byte for byte with the line.
    const auto diffBytes = [&](qsizetype length) {
        // Leaves long.txt on disk at the measured length, so the sandbox.diff() that follows each
        // call sees the same content. The git arguments have to match those behind files/diff, or
        // the measured size would not be the one held against the limit.
        sandbox.write(QStringLiteral("work/long.txt"), QByteArray(length, 'x') + '\n');
        const QString now = Git::snapshot(sandbox.cwd()).value_or(QString());
        return Git::run({QStringLiteral("diff"), QStringLiteral("--no-color"),
                         QStringLiteral("--no-ext-diff"), QStringLiteral("--no-renames"),
                         QStringLiteral("-U3"), QStringLiteral("--relative"), sandbox.start(), now,
                         QStringLiteral("--"), QStringLiteral("long.txt")},
                        sandbox.cwd())
            .out.size();
    };
    // Everything in the diff text except the x's: headers, the plus sign and line ends. With 100
    // x's the text is overhead + 100 bytes, so diffLimit - overhead x's should fill it to exactly
    // diffLimit. The assertion below confirms that the overhead stays the same at that length.
    const qsizetype overhead = diffBytes(100) - 100;
    const qsizetype exact = Files::diffLimit - overhead;
    ASSERT_EQ(diffBytes(exact), Files::diffLimit);

    const QJsonObject decoded = sandbox.diff(QStringLiteral("long.txt"));
    EXPECT_FALSE(decoded[QStringLiteral("tooLarge")].toBool());
    ASSERT_EQ(decoded[QStringLiteral("hunks")].toArray().size(), 1);
    // A diff within the limit can still have its lines shortened: the expected length is a fixed
    // 16384 and isn't derived from `exact`.
    EXPECT_EQ(decoded[QStringLiteral("hunks")][0][QStringLiteral("lines")][0].toString().size(),
              16384);

    // One byte more drops the hunks but not the kind of change, which is still reported as
    // "added".
    ASSERT_EQ(diffBytes(exact + 1), Files::diffLimit + 1);
    const QJsonObject large = sandbox.diff(QStringLiteral("long.txt"));
    EXPECT_TRUE(large[QStringLiteral("tooLarge")].toBool());
    EXPECT_EQ(large[QStringLiteral("change")].toString(), QStringLiteral("added"));
    EXPECT_TRUE(large[QStringLiteral("hunks")].toArray().isEmpty());
}

TEST(FileChanges, WithoutAStartTreeThereAreNone)
{
    const DiffSandbox sandbox;
    EXPECT_TRUE(sandbox.changes(std::nullopt).isNull());
    // Here the session does name a start, but the test sets up no repository in the folder; the
    // answer is null all the same.
    const FileSandbox plain(QStringLiteral("plain"));
    EXPECT_TRUE(FileSandbox::json(Files::answer(QStringLiteral("files/changes"),
                                                plain.session(QStringLiteral("0123")), {})
                                      .payload)[QStringLiteral("changes")]
                    .isNull());
}

TEST(FileChanges, ListsEveryChangedPathSinceTheStart)
{
    const DiffSandbox sandbox;
    sandbox.write(QStringLiteral("work/sub/created.txt"), "new\n");
    sandbox.write(QStringLiteral("work/edited.txt"), "a\nB\nc\n");
    ASSERT_TRUE(QFile::remove(sandbox.path(QStringLiteral("work/removed.txt"))));
    const auto file = [](const char* path, const char* change) {
        return QJsonObject{{QStringLiteral("path"), QLatin1String(path)},
                           {QStringLiteral("change"), QLatin1String(change)},
                           {QStringLiteral("by"), QStringLiteral("uncertain")}};
    };
    // The whole object is compared, and arrays compare in order, so the files must come sorted by
    // path. "head" is read from git because the commit id isn't known beforehand.
    const QJsonObject expected{
        {QStringLiteral("held"), false},
        {QStringLiteral("startedAt"), QStringLiteral("2027-01-15T08:00:00Z")},
        {QStringLiteral("head"),
         GitSandbox::git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, sandbox.cwd())},
        {QStringLiteral("indexTree"), sandbox.start()},
        {QStringLiteral("complete"), true},
        {QStringLiteral("files"),
         QJsonArray{file("edited.txt", "modified"), file("removed.txt", "deleted"),
                    file("sub/created.txt", "added")}},
        {QStringLiteral("more"), false},
        {QStringLiteral("opaqueTools"), QJsonArray()},
        {QStringLiteral("problems"), QJsonArray()}};
    EXPECT_EQ(sandbox.changes(sandbox.start()).toObject(), expected);
}

TEST(FileChanges, AtMost20000LinesAreListed)
{
    const DiffSandbox sandbox;
    // Padding to five digits gives names from 00000 to 19999. The committed files are untouched,
    // so the count of changes is exactly 20000, and empty files count too.
    for (int i = 0; i < 20'000; ++i)
        sandbox.write(QStringLiteral("work/many/%1").arg(i, 5, 10, QLatin1Char('0')), "");
    const QJsonObject exactly = sandbox.changes(sandbox.start()).toObject();
    EXPECT_EQ(exactly[QStringLiteral("files")].toArray().size(), 20'000);
    EXPECT_FALSE(exactly[QStringLiteral("more")].toBool());

    // With 20001 changes the list keeps its size and just "more" flips, which pins the limit from
    // both sides.
    sandbox.write(QStringLiteral("work/many/extra"), "");
    const QJsonObject over = sandbox.changes(sandbox.start()).toObject();
    EXPECT_EQ(over[QStringLiteral("files")].toArray().size(), 20'000);
    EXPECT_TRUE(over[QStringLiteral("more")].toBool());
}

TEST(FileChanges, HeadIsNullBeforeTheFirstCommit)
{
    // A snapshot needs no commit: a.txt is written after it and is still found as the one change,
    // while "head" has nothing to name.
    const FileSandbox sandbox;
    GitSandbox::git({QStringLiteral("init"), QStringLiteral("-q")}, sandbox.cwd());
    const QString start = Git::snapshot(sandbox.cwd()).value_or(QString());
    sandbox.write(QStringLiteral("work/a.txt"), "a\n");
    const QJsonObject changes =
        FileSandbox::json(Files::answer(QStringLiteral("files/changes"), sandbox.session(start), {})
                              .payload)[QStringLiteral("changes")]
            .toObject();
    EXPECT_TRUE(changes[QStringLiteral("head")].isNull());
    EXPECT_EQ(changes[QStringLiteral("files")].toArray().size(), 1);
}
