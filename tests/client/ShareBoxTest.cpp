/*
 * Exercises the on-disk box that holds shared drops until they are picked up, using real files in
 * a temporary folder. A drop gets a folder named by its id; add() fills numbered slots such as
 * 0/a.txt and finish() writes drop.json, after which pending() lists it. Removal is tested against
 * foreign files, odd layouts and symbolic links, since it must delete only what the box itself
 * lays out. The list of share targets lives beside the drops in targets.json and has its own save,
 * read and remove calls.
 */
#include "client/stores/ShareBox.h"
#include "client/api/VudiError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace {

using testing::ElementsAre;

const SignIn alice{QStringLiteral("https://vudi.example"), QStringLiteral("A"),
                   QStringLiteral("C-1")};

// Creates missing parent folders first. A failed ASSERT here leaves only this helper, so the
// calling test carries on after the failure is recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A missing file and an empty one both give empty bytes, so tests compare with non-empty content
// or check existence separately.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask drops the
// file type bits, leaving a value such as 0700; -1 means the path could not be examined.
int mode(const QString& path)
{
    struct stat info
    {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Fixed moments make the order of drops independent of how fast the test runs.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, Qt::UTC);
}

class ShareBoxTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    QString path(const QString& relative) const { return temporary.filePath(relative); }
    QString inBox(const QString& relative) const
    {
        return box.root() + QLatin1Char('/') + relative;
    }

    // Must stay declared before box, whose initialiser asks it for a path. Its destructor deletes
    // the whole tree after each test.
    QTemporaryDir temporary;
    ShareBox box = ShareBox::local(temporary.filePath(QStringLiteral("data")));
};

TEST(ShareBoxPlace, LiesInTheApplicationsFolderAndNeverInASharedOne)
{
    EXPECT_EQ(ShareBox::local(QStringLiteral("/d")).root(),
              QStringLiteral("/d/com.velquarin.voda/Shares"));
    EXPECT_EQ(ShareBox::local(QStringLiteral("/d"), QStringLiteral("org.other")).root(),
              QStringLiteral("/d/org.other/Shares"));
    // The first folder wins when both are given, the second is used when the first is empty, and
    // with neither there is no box at all.
    EXPECT_EQ(ShareBox::located(QStringLiteral("/d"), QStringLiteral("/run/user/1"))->root(),
              QStringLiteral("/d/com.velquarin.voda/Shares"));
    EXPECT_EQ(ShareBox::located(QString(), QStringLiteral("/run/user/1"))->root(),
              QStringLiteral("/run/user/1/com.velquarin.voda/Shares"));
    EXPECT_EQ(ShareBox::located(QString(), QString()), std::nullopt);
}

TEST_F(ShareBoxTest, CreatesPrivateFolders)
{
    SharedDrop drop = SharedDrop::make({}, {});
    box.add(QByteArray("x"), QStringLiteral("a.txt"), drop);
    box.finish(drop);
    // Walks every level from the data folder down to slot 0, because one parent open to others
    // would expose the names beneath it.
    for (const QString& folder :
         {path(QStringLiteral("data")), path(QStringLiteral("data/com.velquarin.voda")), box.root(),
          inBox(drop.id), inBox(drop.id + QStringLiteral("/0"))})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
}

struct NameCase
{
    const char* named;
    const char* slot;
};

class ShareBoxNames : public ShareBoxTest, public testing::WithParamInterface<NameCase>
{};

// slot() takes the drop as const and lists no file in it, but it does create the slot's folder, so
// the caller can write to the returned url straight away.
TEST_P(ShareBoxNames, KeepOnlyAVisibleLastComponent)
{
    const SharedDrop drop = SharedDrop::make({}, {});
    const ShareBox::Slot slot = box.slot(drop, QString::fromUtf8(GetParam().named));
    EXPECT_EQ(slot.path, QString::fromUtf8(GetParam().slot));
    EXPECT_EQ(slot.url.toLocalFile(), inBox(drop.id + QLatin1Char('/') + slot.path));
    EXPECT_TRUE(QFileInfo(slot.url.toLocalFile()).dir().exists());
}

// The last non-empty path component is kept and its leading dots are cut: "/tmp/.env" gives ".env"
// and then "env", and "folder/" gives "folder". When nothing remains, as with "..." or "///", the
// name becomes "Shared file". The drop has no files yet, so the slot number is 0 throughout.
INSTANTIATE_TEST_SUITE_P(
    Table, ShareBoxNames,
    testing::Values(NameCase{"report.pdf", "0/report.pdf"}, NameCase{".hidden", "0/hidden"},
                    NameCase{"..x.txt", "0/x.txt"}, NameCase{"...", "0/Shared file"},
                    NameCase{".", "0/Shared file"}, NameCase{"", "0/Shared file"},
                    NameCase{"/", "0/Shared file"}, NameCase{"///", "0/Shared file"},
                    NameCase{"a/b/c.txt", "0/c.txt"}, NameCase{"../../etc/passwd", "0/passwd"},
                    NameCase{"folder/", "0/folder"}, NameCase{"/tmp/.env", "0/env"},
                    NameCase{"résumé café.txt", "0/résumé café.txt"}));

// The slot number is the count of files already in the drop. Two files called a.txt therefore land
// in 0/a.txt and 1/a.txt without overwriting each other.
TEST_F(ShareBoxTest, NumbersSlotsInOrderOfAdding)
{
    const QString source = path(QStringLiteral("in/a.txt"));
    writeFile(source, "A");
    SharedDrop drop = SharedDrop::make(QStringLiteral("look"), {});
    box.add(QUrl::fromLocalFile(source), QStringLiteral("a.txt"), drop);
    box.add(QByteArray("B"), QStringLiteral("a.txt"), drop);
    box.add(QByteArray("C"), QStringLiteral("c.txt"), drop);
    EXPECT_THAT(drop.files, ElementsAre(QStringLiteral("0/a.txt"), QStringLiteral("1/a.txt"),
                                        QStringLiteral("2/c.txt")));
    EXPECT_EQ(readFile(inBox(drop.id + QStringLiteral("/0/a.txt"))), "A");
    EXPECT_EQ(readFile(inBox(drop.id + QStringLiteral("/1/a.txt"))), "B");
    EXPECT_EQ(readFile(box.url(drop.files.at(2), drop)->toLocalFile()), "C");
}

// A missing source and a URL that is not a local file both throw, and the drop must not list a
// file that was never stored.
TEST_F(ShareBoxTest, AFailedCopyLeavesTheDropsFilesAlone)
{
    SharedDrop drop = SharedDrop::make({}, {});
    box.add(QByteArray("one"), QStringLiteral("one"), drop);
    EXPECT_THROW(
        box.add(QUrl::fromLocalFile(path(QStringLiteral("missing"))), QStringLiteral("two"), drop),
        VudiError);
    EXPECT_THROW(box.add(QUrl(QStringLiteral("https://vudi.example/x")), QStringLiteral("x"), drop),
                 VudiError);
    EXPECT_THAT(drop.files, ElementsAre(QStringLiteral("0/one")));
}

TEST_F(ShareBoxTest, ADropWaitsOnlyOnceItsRecordIsWritten)
{
    SharedDrop drop = SharedDrop::make(QStringLiteral("text"), {}, {}, {}, alice);
    box.add(QByteArray("bytes"), QStringLiteral("f"), drop);
    // The bytes are already on disk here, but without drop.json a half-filled drop stays invisible
    // to a reader.
    EXPECT_TRUE(box.pending().isEmpty());

    box.finish(drop);
    EXPECT_THAT(box.pending(), ElementsAre(drop));

    drop.chat = QStringLiteral("chat-1");
    // Finishing again replaces the record, so a drop can gain a chat later without being listed
    // twice or losing its files.
    box.finish(drop);
    EXPECT_THAT(box.pending(), ElementsAre(drop));
    EXPECT_EQ(readFile(box.url(drop.files.at(0), drop)->toLocalFile()), "bytes");
    // Hidden entries are included so that a leftover temporary file would show up too.
    EXPECT_THAT(
        QDir(inBox(drop.id)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        ElementsAre(QStringLiteral("0"), QStringLiteral("drop.json")));
}

TEST_F(ShareBoxTest, PendingListsOnlyDropsInTheirOwnFolderOldestFirst)
{
    SharedDrop newer = SharedDrop::make(QStringLiteral("newer"), {}, {}, {}, {}, at(20));
    SharedDrop older = SharedDrop::make(QStringLiteral("older"), {}, {}, {}, {}, at(10));
    // Written newest first, so the expected order can come only from the created times.
    box.finish(newer);
    box.finish(older);

    // Dated before the other two, so it would head the list if one of its misplaced records were
    // accepted. One sits in a folder with a different id, the other under its own id in lower
    // case.
    SharedDrop stray = SharedDrop::make(QStringLiteral("stray"), {}, {}, {}, {}, at(0));
    writeFile(inBox(SharedDrop::make({}, {}).id + QStringLiteral("/drop.json")), stray.toJson());
    writeFile(inBox(stray.id.toLower() + QStringLiteral("/drop.json")), stray.toJson());
    writeFile(inBox(QStringLiteral("garbage/drop.json")), "{not json");
    QDir().mkpath(inBox(QStringLiteral("empty")));
    writeFile(inBox(QStringLiteral("targets.json")), "{}");

    EXPECT_THAT(box.pending(), ElementsAre(older, newer));
    // Listing only reads: a record that cannot be parsed is skipped, not deleted.
    EXPECT_TRUE(QFileInfo::exists(inBox(QStringLiteral("garbage/drop.json"))));
}

TEST(ShareBoxMissing, ReadsNothingAndRemovesNothing)
{
    // The root does not exist. Reads must come back empty and removals must return without
    // throwing, as any exception would fail the test.
    const ShareBox box(QStringLiteral("/nonexistent/velquarin/Shares"));
    EXPECT_TRUE(box.pending().isEmpty());
    EXPECT_EQ(box.targets(), std::nullopt);
    box.removeAll();
    box.removeTargets();
}

struct SlotPathCase
{
    const char* path;
    bool accepted;
};

class ShareBoxSlotPaths : public testing::TestWithParam<SlotPathCase>
{};

// The drop lists no files, so url() judges the form of the path alone and does not ask whether the
// file is there.
TEST_P(ShareBoxSlotPaths, ResolveOnlyTheSlotForm)
{
    const ShareBox box(QStringLiteral("/box"));
    const SharedDrop drop = SharedDrop::make({}, {});
    const std::optional<QUrl> url = box.url(QString::fromUtf8(GetParam().path), drop);
    ASSERT_EQ(url.has_value(), GetParam().accepted) << GetParam().path;
    if (url) {
        EXPECT_EQ(url->toLocalFile(), QStringLiteral("/box/") + drop.id + QLatin1Char('/') +
                                          QString::fromUtf8(GetParam().path));
    }
}

// The accepted form is digits, one slash and a visible name. Dots matter only at the start of the
// name: "0/a..b" passes, while "0/.env" and "0/.." do not.
INSTANTIATE_TEST_SUITE_P(Table, ShareBoxSlotPaths,
                         testing::Values(SlotPathCase{"0/a.txt", true},
                                         SlotPathCase{"12/a b", true}, SlotPathCase{"0/a..b", true},
                                         SlotPathCase{"a.txt", false},
                                         SlotPathCase{"x/a.txt", false},
                                         SlotPathCase{"-1/a", false}, SlotPathCase{"1 /a", false},
                                         SlotPathCase{"/a", false}, SlotPathCase{"0/.env", false},
                                         SlotPathCase{"0/..", false}, SlotPathCase{"0/", false},
                                         SlotPathCase{"0/a/b", false}, SlotPathCase{"0/a/", false},
                                         SlotPathCase{"../0/a", false}));

// One drop has the exact layout and goes; each of the others departs from it in a single way and
// must stay.
TEST_F(ShareBoxTest, RemovesOnlyWhatItLaidOut)
{
    SharedDrop plain = SharedDrop::make({}, {});
    box.add(QByteArray("1"), QStringLiteral("a"), plain);
    box.finish(plain);

    SharedDrop crowded = SharedDrop::make({}, {});
    box.add(QByteArray("1"), QStringLiteral("a"), crowded);
    box.finish(crowded);
    // A slot holds one file, so a second one means somebody else wrote here.
    writeFile(inBox(crowded.id + QStringLiteral("/0/b")), "2");

    SharedDrop named = SharedDrop::make({}, {});
    box.finish(named);
    writeFile(inBox(named.id + QStringLiteral("/notes.txt")), "mine");

    SharedDrop hidden = SharedDrop::make({}, {});
    box.finish(hidden);
    writeFile(inBox(hidden.id + QStringLiteral("/.DS_Store")), "");

    SharedDrop file = SharedDrop::make({}, {});
    // The name 7 looks like a slot, but a slot has to be a folder.
    writeFile(inBox(file.id + QStringLiteral("/7")), "not a folder");

    SharedDrop lower = SharedDrop::make({}, {});
    // The box names folders in upper case, so a lower-case id is not one of its own even with a
    // valid record inside.
    lower.id = lower.id.toLower();
    box.finish(lower);

    for (const SharedDrop& drop : {plain, crowded, named, hidden, file, lower})
        box.remove(drop);

    EXPECT_FALSE(QFileInfo::exists(inBox(plain.id)));
    for (const SharedDrop& drop : {crowded, named, hidden, file, lower})
        EXPECT_TRUE(QFileInfo::exists(inBox(drop.id))) << drop.id.toStdString();
}

TEST_F(ShareBoxTest, AnEmptyDropFolderQualifies)
{
    const QString id = SharedDrop::make({}, {}).id;
    QDir().mkpath(inBox(id));
    // An empty folder can remain when work stops before the first file, so a UUID name on an
    // existing folder is enough for it to count as the box's own.
    EXPECT_TRUE(box.made(id));
    EXPECT_FALSE(box.made(QStringLiteral("not-a-uuid")));
    EXPECT_FALSE(box.made(SharedDrop::make({}, {}).id)) << "missing folder";
}

TEST_F(ShareBoxTest, RemovalNeverFollowsASymbolicLink)
{
    const QString outside = path(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/precious.txt"), "keep");

    // The whole drop folder is a link to a folder elsewhere.
    const QString linkedId = SharedDrop::make({}, {}).id;
    // Nothing has been added yet, so the root must be created before a link can be placed in it.
    QDir().mkpath(box.root());
    ASSERT_TRUE(QFile::link(outside, inBox(linkedId)));
    EXPECT_FALSE(box.made(linkedId));

    // A slot folder is a link.
    SharedDrop slotLink = SharedDrop::make({}, {});
    box.finish(slotLink);
    ASSERT_TRUE(QFile::link(outside, inBox(slotLink.id + QStringLiteral("/0"))));
    EXPECT_FALSE(box.made(slotLink.id));

    // A slot's file is a link to a folder; the link goes, the folder stays.
    SharedDrop fileLink = SharedDrop::make({}, {});
    QDir().mkpath(inBox(fileLink.id + QStringLiteral("/0")));
    ASSERT_TRUE(QFile::link(outside, inBox(fileLink.id + QStringLiteral("/0/shared"))));
    // Points at nothing, which shows that a dangling link in the record's place does not stop the
    // drop from qualifying.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone")),
                            inBox(fileLink.id + QStringLiteral("/drop.json"))));
    EXPECT_TRUE(box.made(fileLink.id));

    box.removeAll();
    EXPECT_FALSE(QFileInfo(inBox(fileLink.id)).exists());
    // exists() follows links and is false for a dangling one as well, so this second check rules
    // out a link left at that path.
    EXPECT_FALSE(QFileInfo(inBox(fileLink.id)).isSymLink());
    EXPECT_TRUE(QFileInfo(inBox(linkedId)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(inBox(slotLink.id)));
    EXPECT_EQ(readFile(outside + QStringLiteral("/precious.txt")), "keep");
}

TEST_F(ShareBoxTest, RemoveAllLeavesForeignEntries)
{
    SharedDrop drop = SharedDrop::make({}, {});
    box.add(QByteArray("1"), QStringLiteral("a"), drop);
    box.finish(drop);
    box.save({{QStringLiteral("c"), QStringLiteral("Chat"), false}}, alice);
    writeFile(inBox(QStringLiteral("notes.txt")), "x");
    writeFile(inBox(QStringLiteral("folder/inner.txt")), "y");

    // Takes the finished drop and targets.json but leaves entries it does not recognise, and
    // therefore the root folder too.
    box.removeAll();
    EXPECT_THAT(QDir(box.root())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                ElementsAre(QStringLiteral("folder"), QStringLiteral("notes.txt")));
}

TEST_F(ShareBoxTest, KeepsTargetsForTheShareProgram)
{
    EXPECT_EQ(box.targets(), std::nullopt);
    const QList<ShareTarget> list{{QStringLiteral("c"), QStringLiteral("Chat"), false},
                                  {QStringLiteral("p"), QStringLiteral("Project"), true}};
    box.save(list, alice);
    EXPECT_EQ(box.targets(), (ShareTargets{alice, list}));
    EXPECT_EQ(mode(box.root()), 0700);

    // An empty list is still a saved answer and reads back as such, unlike the missing or
    // malformed file, which gives no value.
    box.save({}, alice);
    EXPECT_EQ(box.targets(), (ShareTargets{alice, {}}));

    writeFile(inBox(QStringLiteral("targets.json")), R"({"owner":{}})");
    EXPECT_EQ(box.targets(), std::nullopt);

    box.removeTargets();
    EXPECT_FALSE(QFileInfo::exists(inBox(QStringLiteral("targets.json"))));
    // Removing again with no file present must be harmless.
    box.removeTargets();
}

TEST_F(ShareBoxTest, ReportsAFolderItCannotCreate)
{
    // A regular file in place of the folder makes creation fail whatever the user's rights, which
    // withdrawn permissions would not do for root.
    writeFile(path(QStringLiteral("blocked")), "a file where a folder should be");
    const ShareBox blocked = ShareBox::local(path(QStringLiteral("blocked")));
    SharedDrop drop = SharedDrop::make({}, {});
    EXPECT_THROW(blocked.add(QByteArray("x"), QStringLiteral("x"), drop), VudiError);
    EXPECT_THROW(blocked.finish(drop), VudiError);
    EXPECT_THROW(blocked.save({}, alice), VudiError);
    EXPECT_TRUE(drop.files.isEmpty());
}

} // namespace
