/*
 * Drives ProjectOverview against the fake server from ProjectsFixture and checks its
 * conversations, storage list, uploads, saves and deletions. A test scripts a reply per method and
 * path, runs one action to its end with awaitTask, then reads the list, the problem text and the
 * number of requests that reached the server. Those counts carry much of the proof: a refused
 * action must send nothing, and a failed one must not reload. The account, chats and refresh
 * counter live in the fixture and are read through callbacks, so a test may change them between
 * two overviews.
 */
#include "app/projects/ProjectOverview.h"
#include "tests/app/projects/ProjectsFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ProjectOverviewTestLocal {

const QString selfId = u"3e2d1c0b-9a8f-4e7d-8c6b-5a4f3e2d1c0b"_s;
const QString otherId = u"7f6e5d4c-3b2a-4190-8f7e-6d5c4b3a2918"_s;
const QString base = u"/api/projects/"_s + projectId;
const QString storagePath = base + u"/storage"_s;
const QString filePath = storagePath + u"/file"_s;

Record projectFor(const QString& role, const QString& ownerId)
{
    return Record({{u"id"_s, projectId},
                   {u"name"_s, u"Garden"_s},
                   {u"role"_s, role},
                   {u"ownerId"_s, ownerId}});
}

// Puts the chat in the tested project unless the case names another one, so only the case about a
// foreign project has to spell it out.
Record chat(QJsonObject fields)
{
    if (!fields.contains(u"projectId"_s))
        fields.insert(u"projectId"_s, projectId);
    return Record(fields);
}

// Without a size the key is left out altogether, which is a different input from a size of 0.
QJsonObject entry(const QString& name, std::optional<qint64> size, const QString& type = u"file"_s)
{
    QJsonObject made{{u"type"_s, type}, {u"name"_s, name}};
    if (size)
        made.insert(u"size"_s, *size);
    return made;
}

FakeReply listing(const QJsonArray& entries)
{
    return FakeReply::json(200, QJsonObject{{u"entries"_s, entries}});
}

// Signs in as selfId, so a project record whose ownerId is selfId belongs to the account and one
// with otherId does not.
class ProjectOverviewTest : public ProjectsFixture
{
protected:
    ProjectOverviewTest() { account = Record({{u"id"_s, selfId}}); }

    std::unique_ptr<ProjectOverview> overview(const Record& project = projectFor(u"owner"_s,
                                                                                 selfId))
    {
        return std::make_unique<ProjectOverview>(request(), project);
    }

    // The listed files in order, by the short names the overview gives them.
    QStringList names(const ProjectOverview& shown) const
    {
        QStringList listed;
        for (const Record& stored : shown.storage())
            listed.append(ProjectOverview::storageName(stored));
        return listed;
    }

    // Counts requests of every method on the path. Uploading and listing share storagePath, so one
    // confirmed upload adds two there: the POST and the GET that reloads.
    qsizetype requestsTo(const QString& path) const { return vudi.requestsTo(path).size(); }

    QTemporaryDir folder;
};

TEST_F(ProjectOverviewTest, ListsTheProjectsOwnChatsButNoManagedChatNorItsCoordinator)
{
    // Each chat tests one rule. Any of the four ids agentTaskId, continuousRunId, workItemId or
    // researchRunId hides a chat, and so does the coordinator role, even with a root elsewhere. A
    // chat that is its own root is hidden as well, unless it has another role (worker-root) or is
    // marked rururLead (lead-root). A child whose root is a different chat stays listed.
    chats = {
        chat({{u"id"_s, u"plain"_s}}),
        chat({{u"id"_s, u"other-project"_s}, {u"projectId"_s, otherProjectId}}),
        chat({{u"id"_s, u"task"_s}, {u"agentTaskId"_s, u"t1"_s}}),
        chat({{u"id"_s, u"run"_s}, {u"continuousRunId"_s, u"r1"_s}}),
        chat({{u"id"_s, u"work"_s}, {u"workItemId"_s, u"w1"_s}}),
        chat({{u"id"_s, u"research"_s}, {u"researchRunId"_s, u"x1"_s}}),
        chat({{u"id"_s, u"role-coordinator"_s},
              {u"agentRole"_s, u"coordinator"_s},
              {u"rootChatId"_s, u"elsewhere"_s}}),
        chat({{u"id"_s, u"worker-root"_s},
              {u"agentRole"_s, u"worker"_s},
              {u"rootChatId"_s, u"worker-root"_s}}),
        chat({{u"id"_s, u"own-root"_s}, {u"rootChatId"_s, u"own-root"_s}}),
        chat(
            {{u"id"_s, u"lead-root"_s}, {u"rootChatId"_s, u"lead-root"_s}, {u"rururLead"_s, true}}),
        chat({{u"id"_s, u"child"_s}, {u"rootChatId"_s, u"plain"_s}}),
    };
    QStringList listed;
    for (const Record& shown : overview()->conversations())
        listed.append(shown.id());
    EXPECT_EQ(listed, (QStringList{u"plain"_s, u"worker-root"_s, u"lead-root"_s, u"child"_s}));

    // The fixture's chats are replaced and a new overview is made. With nothing but hidden chats
    // the result is an empty list.
    chats = {chat({{u"id"_s, u"task"_s}, {u"agentTaskId"_s, u"t1"_s}}),
             chat({{u"id"_s, u"own-root"_s}, {u"rootChatId"_s, u"own-root"_s}})};
    EXPECT_TRUE(overview()->conversations().isEmpty());
}

TEST_F(ProjectOverviewTest, OnlyTheOwnerNamedByTheRecordMayDeleteTheProject)
{
    // Both conditions must hold: the role is "owner" and ownerId equals the account's id. An owner
    // role with an empty ownerId does not count, and neither does a member whose id matches.
    const struct
    {
        QString role;
        QString ownerId;
        bool owner;
    } cases[] = {{u"owner"_s, selfId, true},
                 {u"owner"_s, otherId, false},
                 {u"member"_s, selfId, false},
                 {u"owner"_s, QString(), false}};
    for (const auto& entry : cases)
        EXPECT_EQ(overview(projectFor(entry.role, entry.ownerId))->owner(), entry.owner)
            << entry.role.toStdString() << ' ' << entry.ownerId.toStdString();
}

TEST_F(ProjectOverviewTest, AStoredFileIsNamedByTheLastPartOfItsPath)
{
    // A trailing slash does not produce an empty name: "drafts/" gives "drafts", while "a/b/c.md"
    // gives "c.md". An entry with an empty name stays empty.
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {{u"notes.txt"_s, u"notes.txt"_s},
                 {u"reports/q1.pdf"_s, u"q1.pdf"_s},
                 {u"a/b/c.md"_s, u"c.md"_s},
                 {u"drafts/"_s, u"drafts"_s},
                 {QString(), QString()}};
    for (const auto& entry : cases)
        EXPECT_EQ(ProjectOverview::storageName(Record({{u"name"_s, entry.name}})), entry.shown)
            << entry.name.toStdString();
}

TEST_F(ProjectOverviewTest, ListsOnlyFilesAndKeepsTheListWhenALoadFails)
{
    // Three entries arrive and two are kept, because the directory is dropped. The last file has
    // no size, which the size text below depends on.
    vudi.on("GET", storagePath,
            listing({entry(u"reports/"_s, std::nullopt, u"directory"_s),
                     entry(u"reports/q1.pdf"_s, 5), entry(u"notes.txt"_s, std::nullopt)}));
    const auto shown = overview();
    awaitTask(shown->load());
    EXPECT_EQ(names(*shown), (QStringList{u"q1.pdf"_s, u"notes.txt"_s}));
    // Index 1 is notes.txt, listed without a size. It must read the same as a file of size 0.
    EXPECT_EQ(ProjectOverview::sizeText(shown->storage().at(1)),
              ProjectOverview::sizeText(Record({{u"size"_s, 0}})));
    EXPECT_FALSE(shown->problem());

    // Replaces the earlier reply for the same path. The second load fails, so the server's
    // sentence becomes the problem while both files from the first load stay listed.
    vudi.on("GET", storagePath, FakeReply::error(500, u"Storage is offline."_s, u"x"_s));
    awaitTask(shown->load());
    EXPECT_EQ(shown->problem(), u"Storage is offline."_s);
    EXPECT_EQ(names(*shown), (QStringList{u"q1.pdf"_s, u"notes.txt"_s}));
    EXPECT_FALSE(shown->busy());
}

TEST_F(ProjectOverviewTest, UploadsUpTo32MiBAndReloadsOnlyAfterAConfirmedUpload)
{
    // 33'554'432 bytes is 32 * 1024 * 1024, the largest size accepted. The next case goes one byte
    // over.
    vudi.on("GET", storagePath, listing({entry(u"big.bin"_s, 33'554'432)}));
    vudi.on("POST", storagePath, [](const FakeRequest& request) {
        // The answer names the size the server counted in the part.
        const qint64 size = request.body.contains("big.bin") ? 33'554'432 : 1;
        return FakeReply::json(
            200, QJsonObject{{u"files"_s, QJsonArray{QJsonObject{{u"size"_s, size}}}}});
    });
    // Makes a file of the given length by resizing it, so 32 MiB need not be written out by hand.
    // The file closes when the lambda returns, before the upload opens it by name.
    const auto sized = [this](const QString& name, qint64 size) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName();
    };
    const auto shown = overview();

    awaitTask(shown->upload(sized(u"big.bin"_s, 33'554'432)));
    EXPECT_FALSE(shown->problem());
    EXPECT_EQ(requestsTo(storagePath), 2); // the upload, then the reload
    EXPECT_EQ(names(*shown), QStringList{u"big.bin"_s});

    // The extra byte is caught before anything is sent, so the count on storagePath stays at 2.
    awaitTask(shown->upload(sized(u"over.bin"_s, 33'554'433)));
    EXPECT_EQ(shown->problem(), u"Select one file up to 32 MB."_s);
    EXPECT_EQ(requestsTo(storagePath), 2);
    // The temporary folder would otherwise keep both large files until the fixture is destroyed.
    QFile::remove(folder.filePath(u"big.bin"_s));
    QFile::remove(folder.filePath(u"over.bin"_s));

    // The server counted one byte of two: nothing reloads.
    QFile two(folder.filePath(u"two.txt"_s));
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    two.write("ab");
    // Closing flushes the two buffered bytes, so the upload reads a file of length 2 while the
    // fake server answers with 1.
    two.close();
    awaitTask(shown->upload(two.fileName()));
    EXPECT_EQ(shown->problem(), u"Upload not confirmed."_s);
    // Only the POST was added to the earlier 2. A reload would have made it 4.
    EXPECT_EQ(requestsTo(storagePath), 3);
    EXPECT_FALSE(shown->busy());
}

TEST_F(ProjectOverviewTest, SavesAStoredFileByItsShortNameOnlyWithTheListedSize)
{
    // The body is five bytes long. A save succeeds only if the listed size is also 5.
    vudi.on("GET", filePath, FakeReply::json(200, QByteArray("12345")));
    const auto shown = overview();
    // Collects what each save hands out, so that a refused save can be shown to hand out nothing.
    QList<std::pair<QByteArray, QString>> exported;
    QObject::connect(shown.get(), &ProjectOverview::exportReady,
                     [&exported](const QByteArray& bytes, const QString& name) {
                         exported.append({bytes, name});
                     });

    awaitTask(shown->save(Record(entry(u"reports/q1.pdf"_s, 5))));
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported.at(0).first, QByteArray("12345"));
    EXPECT_EQ(exported.at(0).second, u"q1.pdf"_s);
    ASSERT_EQ(requestsTo(filePath), 1);
    // The request carries the short name, not the listed path "reports/q1.pdf".
    EXPECT_EQ(vudi.requestsTo(filePath).at(0).query.value(u"name"_s), u"q1.pdf"_s);

    // The requests column is a running total that starts at 1 from the save above. The first three
    // rows are refused before sending: no size, one byte over 32 MiB, and a path whose last part
    // is "..". The last row does send, but five bytes come back where six were listed, so the
    // total becomes 2.
    const struct
    {
        QJsonObject entry;
        QString problem;
        qsizetype requests;
    } cases[] = {
        {entry(u"notes.txt"_s, std::nullopt), u"Choose a file up to 32 MB."_s, 1},
        {entry(u"huge.bin"_s, 33'554'433), u"Choose a file up to 32 MB."_s, 1},
        {entry(u"reports/.."_s, 5), u"Choose a file up to 32 MB."_s, 1},
        {entry(u"q2.pdf"_s, 6), u"The file changed. Reload storage."_s, 2},
    };
    for (const auto& row : cases) {
        awaitTask(shown->save(Record(row.entry)));
        EXPECT_EQ(shown->problem(), row.problem)
            << row.entry.value(u"name"_s).toString().toStdString();
        EXPECT_EQ(requestsTo(filePath), row.requests);
    }
    // None of the four refused saves emitted exportReady.
    EXPECT_EQ(exported.size(), 1);
}

TEST_F(ProjectOverviewTest, DeletesAStoredFileByItsShortNameThenReloads)
{
    // The overview is never loaded here, so the single GET counted on storagePath below can only
    // be the reload after the deletion.
    vudi.on("GET", storagePath, listing({}));
    vudi.on("DELETE", filePath, FakeReply::json(200, QJsonObject{{u"ok"_s, true}}));
    const auto shown = overview();
    awaitTask(shown->removeStored(Record(entry(u"reports/q1.pdf"_s, 5))));
    EXPECT_EQ(shown->removeQuestion(Record(entry(u"reports/q1.pdf"_s, 5))),
              u"Delete q1.pdf from project storage?"_s);
    ASSERT_EQ(requestsTo(filePath), 1);
    EXPECT_EQ(vudi.requestsTo(filePath).at(0).query.value(u"name"_s), u"q1.pdf"_s);
    EXPECT_EQ(requestsTo(storagePath), 1);

    // A refused deletion shows the server's sentence and does not reload, so the count stays at 1.
    vudi.on("DELETE", filePath, FakeReply::error(404, u"No such file."_s, u"not_found"_s));
    awaitTask(shown->removeStored(Record(entry(u"gone.txt"_s, 1))));
    EXPECT_EQ(shown->problem(), u"No such file."_s);
    EXPECT_EQ(requestsTo(storagePath), 1);
}

TEST_F(ProjectOverviewTest, DeletingTheProjectRefreshesThenClosesEvenWhenTheRefreshFails)
{
    const auto shown = overview();
    EXPECT_EQ(shown->deleteQuestion(),
              u"Delete Garden for every member? Its chats, files and group chats go too."_s);
    int closed = 0;
    QObject::connect(shown.get(), &ProjectOverview::closed, [&closed] { ++closed; });

    // When the server refuses, the page stays open and the workspace is not refreshed.
    vudi.on("DELETE", base, FakeReply::error(403, u"Only the owner can delete."_s, u"x"_s));
    awaitTask(shown->deleteProject());
    EXPECT_EQ(shown->problem(), u"Only the owner can delete."_s);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(closed, 0);

    vudi.on("DELETE", base, FakeReply::json(200, QJsonObject{{u"ok"_s, true}}));
    awaitTask(shown->deleteProject());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(closed, 1);

    ProjectsRequest failing = request();
    // Counts the call, then fails. The unreachable co_return makes the lambda a coroutine, so the
    // exception is kept in the task and comes out when it is awaited, not at the call itself.
    failing.refresh = [this]() -> QCoro::Task<void> {
        ++refreshes;
        throw std::runtime_error("offline");
        co_return;
    };
    ProjectOverview second(failing, projectFor(u"owner"_s, selfId));
    int secondClosed = 0;
    QObject::connect(&second, &ProjectOverview::closed, [&secondClosed] { ++secondClosed; });
    // The successful DELETE reply set above still applies. The project is already gone by the time
    // the refresh throws, so the page closes without showing a problem.
    awaitTask(second.deleteProject());
    // One refresh from the first overview's successful deletion and one from this failing
    // callback.
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(secondClosed, 1);
    EXPECT_FALSE(second.problem());
}

TEST_F(ProjectOverviewTest, OpeningAChatSelectsItAndClosesTheSheet)
{
    const auto shown = overview();
    int closed = 0;
    QObject::connect(shown.get(), &ProjectOverview::closed, [&closed] { ++closed; });
    // Opening sends the chat to the openChat callback, which records its id, and emits closed
    // exactly once.
    shown->open(chat({{u"id"_s, u"c1"_s}}));
    EXPECT_EQ(openedChats, QStringList{u"c1"_s});
    EXPECT_EQ(closed, 1);
}

} // namespace ProjectOverviewTestLocal
