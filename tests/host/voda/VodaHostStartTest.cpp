/*
 * Sends session/start calls to an online host through a fake socket and checks the answers, the
 * sessions built and what stays on disk. A test registers folders, often turns one into a real Git
 * repository, calls open() to bring the host online, then uses call() to send a frame and answer()
 * to wait for its reply. Stored sessions and Git hooks have to be in place before the step that
 * reads them. To catch a start midway, tests hold Vudi's folder list or block Git in a hook. To
 * show that nothing more follows, they deliver one further frame and look again.
 */
#include "tests/host/voda/VodaHostFixture.h"

#include "host/files/Git.h"
#include "host/voda/SessionStart.h"
#include "tests/support/AwaitTask.h"

#include <QFile>
#include <QProcess>
#include <ostream>

namespace {

using testing::IsEmpty;

// Text that does not parse gives an empty object, so a typo in a row's JSON shows up as an
// unexpected answer and not as a parse error.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The host fetches its folder list here. Tests count the requests to this path to know whether a
// folder sync has been asked for.
QString listPath()
{
    return QStringLiteral("/api/voda/device/workspaces");
}

// A host online with real folders registered, answering Vudi's "session/start" calls.
class VodaHostStart : public VodaHostFixture
{
protected:
    // Runs Git in `cwd` with an author set; the output without its final newline.
    static QString git(const QStringList& arguments, const QString& cwd)
    {
        QProcess process;
        process.setWorkingDirectory(cwd);
        // The author is passed with -c, so commits work on a machine without any Git configuration
        // and leave that configuration alone.
        process.start(QStringLiteral("git"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                                  QStringLiteral("-c"),
                                  QStringLiteral("user.email=t@example.com")} +
                          arguments);
        process.waitForFinished(-1);
        // A failing command is recorded but does not stop the test; the caller goes on with
        // whatever Git printed.
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(arguments.join(QLatin1Char(' ')));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Returns void because ASSERT_TRUE needs that; a failed open ends this helper but not the
    // test. The parent folder must exist already. The file is closed on return, so a hook written
    // here is complete before Git runs it.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Makes the folder a repository with two commits: `first`, then `second`.
    void makeRepository(const QString& path)
    {
        // Names the first branch explicitly, so that the result does not depend on the machine's
        // default branch name.
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
             QStringLiteral("main")},
            path);
        QDir(path).mkpath(QStringLiteral("sub"));
        // Git does not track empty folders. With this file in the first commit, "sub" exists in a
        // worktree made from either commit.
        write(path + QStringLiteral("/sub/a.txt"), "a\n");
        git({QStringLiteral("add"), QStringLiteral(".")}, path);
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
             QStringLiteral("first")},
            path);
        first = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, path);
        // Present in the second commit alone, which lets a test tell from the files where a
        // worktree started.
        write(path + QStringLiteral("/b.txt"), "b\n");
        git({QStringLiteral("add"), QStringLiteral(".")}, path);
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
             QStringLiteral("second")},
            path);
        second = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, path);
    }

    // The folder as it stands in Vudi's list: the id and both grants, without the local path.
    static QJsonObject record(const HostState::Folder& folder)
    {
        return {{QStringLiteral("id"), folder.id},
                {QStringLiteral("appControl"), folder.appControl},
                {QStringLiteral("tavroDelegation"), folder.tavroDelegation}};
    }

    // Vudi lists the folders with the same grants as here.
    void listAtVudi(const QList<HostState::Folder>& folders, bool held = false)
    {
        QJsonArray records;
        for (const HostState::Folder& folder : folders)
            records.append(record(folder));
        FakeReply reply =
            FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), records}});
        // Sets what Vudi answers from now on. A held reply stays open until releaseAll(), which
        // stops a start at its folder sync.
        vudi.on("GET", listPath(), held ? reply.held() : reply);
    }

    // The host with these folders, online, its first folder sync done.
    void open(const QList<HostState::Folder>& folders)
    {
        // Kept so that holdNextSync() can list the same folders again.
        registered = folders;
        // The list has to be ready before goOnline(), because going online sets off a folder sync
        // by itself.
        listAtVudi(folders);
        HostState state = signedIn();
        state.folders = folders;
        makeHost(state);
        peer = goOnline();
        // An assertion that fails here leaves open() but not the test that called it.
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(waitUntil([this] { return !vudi.requestsTo(listPath()).isEmpty(); }));
    }

    // Vudi's next folder list is held until the test releases it.
    void holdNextSync()
    {
        // Call this after open() and before the start that is to wait. The count taken here is
        // compared below, to show that no other sync has used up the held answer.
        const qsizetype before = vudi.requestsTo(listPath()).size();
        listAtVudi(registered, true);
        // The sync of going online may still be on its way; it must not take the held answer.
        deliver(peer, object(R"({"type":"prompt.ack"})"));
        ASSERT_EQ(vudi.requestsTo(listPath()).size(), before);
    }

    // Only sends the frame and does not wait, so a test can have several calls under way. Without
    // a chat id the key is left out altogether, not sent as null.
    void call(const QString& id, const std::optional<QString>& chatId, const QJsonObject& params)
    {
        QJsonObject frame{{QStringLiteral("type"), QStringLiteral("rpc.req")},
                          {QStringLiteral("id"), id},
                          {QStringLiteral("method"), QStringLiteral("session/start")},
                          {QStringLiteral("params"), params}};
        if (chatId)
            frame.insert(QStringLiteral("chatId"), *chatId);
        peer->sendText(text(frame));
    }

    // Frames of one type that the host sent to the peer, in order. The version is taken off so
    // that they compare equal to objects written out in the tests.
    QList<QJsonObject> sent(const QString& type) const
    {
        QList<QJsonObject> frames;
        for (const QJsonObject& frame : received(peer))
            if (frame.value(QLatin1String("type")).toString() == type)
                frames.append(withoutVersion(frame));
        return frames;
    }

    // Returns all answers to an id, not just the first, so that tests can also show that none has
    // come yet or that no second one followed.
    QList<QJsonObject> answers(const QString& id) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : sent(QStringLiteral("rpc.res")))
            if (frame.value(QLatin1String("id")).toString() == id)
                found.append(frame);
        return found;
    }

    // The call's one answer, once it came.
    QJsonObject answer(const QString& id) const
    {
        // The limit is a generous 30 seconds because a start can run real Git processes. When it
        // passes, the failure is recorded with the id, and the empty object returned then fails
        // the caller's comparison.
        EXPECT_TRUE(waitUntil([&] { return !answers(id).isEmpty(); }, 30000)) << qPrintable(id);
        const QList<QJsonObject> found = answers(id);
        return found.isEmpty() ? QJsonObject() : found.first();
    }

    // The complete frame, not just the code: compared with EXPECT_EQ, it also catches a changed
    // message or an extra field.
    static QJsonObject failure(const QString& id, const QString& code, const QString& message)
    {
        return {{QStringLiteral("type"), QStringLiteral("rpc.res")},
                {QStringLiteral("id"), id},
                {QStringLiteral("ok"), false},
                {QStringLiteral("error"), QJsonObject{{QStringLiteral("voda"), code},
                                                      {QStringLiteral("message"), message}}}};
    }

    static QJsonObject success(const QString& id, const QJsonObject& result)
    {
        return {{QStringLiteral("type"), QStringLiteral("rpc.res")},
                {QStringLiteral("id"), id},
                {QStringLiteral("ok"), true},
                {QStringLiteral("result"), result}};
    }

    // Where a chat's worktree goes, and whether its branch exists in the repository.
    QString worktreePath(const QString& chatId) const
    {
        return home.file(QStringLiteral("worktrees/") + chatId);
    }

    static bool hasBranch(const QString& repository, const QString& branch)
    {
        // The full name under refs/heads/ makes sure that a tag or a commit of that name is not
        // taken for the branch.
        return Git::text({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                          QStringLiteral("-q"), QStringLiteral("refs/heads/") + branch},
                         repository)
            .has_value();
    }

    // Null until open() has run; call() needs it set.
    FakeSocketClient* peer = nullptr;
    QList<HostState::Folder> registered;
    // Commit hashes filled in by makeRepository(); they stay empty for a plain folder.
    QString first;
    QString second;
};

struct OpenRow
{
    const char* name;
    bool repository;
    // The registered folder is the repository's "sub" folder.
    bool inside;
    // The frame's params as JSON. A base commit cannot stand here, since its hash exists only once
    // the repository has been made; `atFirst` adds it at run time.
    const char* params;
    bool worktree;
    // The worktree starts at the first commit, else at the second (HEAD).
    bool atFirst;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes.
void PrintTo(const OpenRow& row, std::ostream* out)
{
    *out << row.name;
}

class StartOpens : public VodaHostStart, public testing::WithParamInterface<OpenRow>
{};

TEST_P(StartOpens, TheSessionInItsWorkingFolder)
{
    const OpenRow& row = GetParam();
    HostState::Folder folder = registeredFolder(QStringLiteral("w1"));
    if (row.repository)
        makeRepository(folder.path);
    // The repository was made in the parent, so the registered folder now lies inside it. The
    // identity belongs to a path and must be taken again after the path changes.
    if (row.inside) {
        folder.path += QStringLiteral("/sub");
        folder.canonicalId = Folders::identity(folder.path);
    }
    open({folder});
    const QString chatId = QStringLiteral("chat-0123456789");
    QJsonObject params = object(row.params);
    // Without a base the worktree starts at HEAD, which is the second commit.
    if (row.atFirst)
        params.insert(QStringLiteral("base"), first);

    call(QStringLiteral("c-1"), chatId, params);
    const QJsonObject answered = answer(QStringLiteral("c-1"));

    ASSERT_EQ(built.size(), 1);
    const SessionMeta& meta = built.first()->meta();
    // The host reports resolved paths, while the home's own path may lead through a symbolic link,
    // as temporary folders do on some systems.
    const QString worktree =
        *Folders::realPath(home.path()) + QStringLiteral("/worktrees/") + chatId;
    // Direct mode works in the registered folder itself. A worktree session works in the worktree,
    // or in its "sub" folder when "sub" was the folder registered, so the session starts at the
    // same place inside the repository.
    const QString cwd =
        row.worktree ? worktree + (row.inside ? QStringLiteral("/sub") : QString()) : folder.path;
    // The mode is copied from the record here; the comparison with the row a few lines below is
    // what ties it to the expected one.
    QJsonObject result{{QStringLiteral("session"),
                        QJsonObject{{QStringLiteral("chatId"), chatId},
                                    {QStringLiteral("generation"), 0},
                                    {QStringLiteral("workspaceId"), QStringLiteral("w1")},
                                    {QStringLiteral("mode"), meta.mode},
                                    {QStringLiteral("cwd"), cwd}}}};
    // The branch takes the first eight characters of the chat id: chat-0123456789 gives
    // velquarin/chat-012. A shorter id such as chat-1 is used whole.
    if (row.worktree)
        result.insert(QStringLiteral("worktree"),
                      QJsonObject{{QStringLiteral("path"), worktree},
                                  {QStringLiteral("branch"), QStringLiteral("velquarin/chat-012")},
                                  {QStringLiteral("base"), row.atFirst ? first : second}});
    EXPECT_EQ(answered, success(QStringLiteral("c-1"), result));
    EXPECT_EQ(meta.mode, row.worktree ? QStringLiteral("worktree") : QStringLiteral("direct"));

    EXPECT_EQ(meta.format, 1);
    EXPECT_EQ(meta.chatId, chatId);
    EXPECT_EQ(meta.cwd, cwd);
    EXPECT_EQ(meta.cwdId, Folders::identity(cwd));
    // Rules out that the comparison above passed with two empty values.
    EXPECT_TRUE(meta.cwdId.has_value());
    EXPECT_EQ(meta.server, vudi.originText());
    EXPECT_EQ(meta.deviceId, deviceId());
    EXPECT_EQ(meta.startedAt, SessionMeta::secondsSince2001(clock.wallTime()));
    EXPECT_EQ(meta.generation, 0);
    EXPECT_EQ(meta.replica, SessionMeta::Replica::empty());
    // A start tree is recorded for every session in a repository, in direct mode too, and for none
    // in a plain folder.
    EXPECT_EQ(meta.startTree.has_value(), row.repository);
    if (row.repository) {
        // Nothing has touched the files since the start, so a snapshot taken now must match the
        // one in the record.
        EXPECT_EQ(meta.startTree, Git::snapshot(cwd));
    }
    if (row.worktree) {
        EXPECT_EQ(git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, worktree),
                  row.atFirst ? first : second);
        // A checkout of the first commit lacks b.txt; one of the second has it.
        EXPECT_EQ(QFile::exists(worktree + QStringLiteral("/b.txt")), !row.atFirst);
    }

    // The answer leaves before the announcement, and the status follows.
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("session.open")).isEmpty(); }));
    const QJsonObject announced{{QStringLiteral("type"), QStringLiteral("session.open")},
                                {QStringLiteral("chatId"), chatId}};
    EXPECT_EQ(sent(QStringLiteral("session.open")), QList<QJsonObject>{announced});
    const QList<QJsonObject> frames = received(peer);
    // Gives the position of the first frame of a type, or -1 when there is none. Both types looked
    // up below have arrived by now, so -1 cannot make the order look right.
    const auto at = [&frames](const QString& type) {
        for (qsizetype i = 0; i < frames.size(); ++i)
            if (frames[i].value(QLatin1String("type")).toString() == type)
                return i;
        return qsizetype(-1);
    };
    EXPECT_LT(at(QStringLiteral("rpc.res")), at(QStringLiteral("session.open")));
    EXPECT_EQ(session(chatId), built.first().get());
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last().sessions.size(), 1);
}

// The values after the name are repository, inside, params, worktree and atFirst. The first row
// leaves the mode out, which shows that direct is the default.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartOpens,
    testing::Values(OpenRow{"direct by default", true, false, R"({"workspaceId":"w1"})", false,
                            false},
                    OpenRow{"direct in a plain folder", false, false,
                            R"({"workspaceId":"w1","mode":"direct"})", false, false},
                    OpenRow{"worktree at HEAD", true, false,
                            R"({"workspaceId":"w1","mode":"worktree"})", true, false},
                    OpenRow{"worktree at a base", true, false,
                            R"({"workspaceId":"w1","mode":"worktree"})", true, true},
                    OpenRow{"worktree of a folder inside the repository", true, true,
                            R"({"workspaceId":"w1","mode":"worktree"})", true, false}));

// The settings come in as part of the params; `config` is stored as compact JSON bytes, not as a
// parsed object.
TEST_F(VodaHostStart, KeepsTheCallsSettingsInTheRecord)
{
    open({registeredFolder(QStringLiteral("w1"))});
    call(QStringLiteral("c-1"), QStringLiteral("chat-1"),
         object(R"({"workspaceId":"w1","tavro":true,"config":{"model":"m1"}})"));
    EXPECT_TRUE(answer(QStringLiteral("c-1")).value(QLatin1String("ok")).toBool());
    ASSERT_EQ(built.size(), 1);
    EXPECT_TRUE(built.first()->meta().tavro);
    EXPECT_EQ(built.first()->meta().config, QByteArray(R"({"model":"m1"})"));
}

struct FailRow
{
    const char* name;
    bool repository;
    bool appControl;
    bool tavroDelegation;
    // Vudi's folder list fails with a 500, but not before open() has finished, so that the host
    // still gets online.
    bool syncBroken;
    // Building the session fails, which is the last step tried: by then a worktree and its branch
    // may exist and must be undone.
    bool unbuildable;
    // When false, the frame carries no chat id.
    bool withChat;
    const char* params;
    QString code;
    QString message;
};

void PrintTo(const FailRow& row, std::ostream* out)
{
    *out << row.name;
}

class StartFails : public VodaHostStart, public testing::WithParamInterface<FailRow>
{};

// Runs one refused start per row and checks the exact answer, then that no session, worktree,
// branch or announcement remains.
TEST_P(StartFails, AndLeavesNothingBehind)
{
    const FailRow& row = GetParam();
    const HostState::Folder folder =
        registeredFolder(QStringLiteral("w1"), row.appControl, row.tavroDelegation);
    if (row.repository)
        makeRepository(folder.path);
    open({folder});
    // Replaces the working list after open(), so the error strikes the sync made for the start and
    // its code and message are passed on to the caller.
    if (row.syncBroken)
        vudi.on("GET", listPath(),
                FakeReply::error(500, QStringLiteral("Vudi broke."), QStringLiteral("internal")));
    const QString chatId = QStringLiteral("chat-1");
    if (row.unbuildable)
        unbuildable.append(chatId);

    call(QStringLiteral("c-1"), row.withChat ? std::optional(chatId) : std::nullopt,
         object(row.params));
    EXPECT_EQ(answer(QStringLiteral("c-1")), failure(QStringLiteral("c-1"), row.code, row.message));

    EXPECT_THAT(built, IsEmpty());
    EXPECT_TRUE(host->sessions().empty());
    EXPECT_FALSE(QFileInfo::exists(worktreePath(chatId)));
    if (row.repository) {
        // The branch is named after the chat. Had it stayed, a later start of the same chat would
        // run into it.
        EXPECT_FALSE(hasBranch(folder.path, QStringLiteral("velquarin/chat-1")));
    }
    // Gives the host one more frame to handle, so that a late announcement or a second answer
    // would show up in the checks below.
    deliver(peer, object(R"({"type":"prompt.ack"})"));
    EXPECT_THAT(sent(QStringLiteral("session.open")), IsEmpty());
    EXPECT_EQ(answers(QStringLiteral("c-1")).size(), 1);
}

// Defined above the rows that use them: within one file, globals are initialised in the order in
// which they are written.
const QString disabled = QStringLiteral("registration_disabled");
const QString unavailable = QStringLiteral("workspace_unavailable");
const QString badRequest = QStringLiteral("bad_request");

// The flags after the name are repository, appControl, tavroDelegation, syncBroken, unbuildable
// and withChat. Each row spoils one condition and leaves the rest in order, so the expected code
// can be traced to a single cause. A null helper is refused as well: the key counts, not its
// value.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StartFails,
    testing::Values(
        FailRow{"no chat id", false, true, true, false, false, false, R"({"workspaceId":"w1"})",
                badRequest, QStringLiteral("Name the session and its folder.")},
        FailRow{"a base in direct mode", false, true, true, false, false, true,
                R"({"workspaceId":"w1","mode":"direct","base":"HEAD"})", badRequest,
                QStringLiteral("mode is direct or worktree; a base is for worktrees.")},
        FailRow{"a helper, even null", false, true, true, false, false, true,
                R"({"workspaceId":"w1","helper":null})", badRequest,
                QStringLiteral("This host does not run Rurur helpers yet.")},
        FailRow{"an unregistered folder", false, true, true, false, false, true,
                R"({"workspaceId":"w9"})", disabled,
                QStringLiteral("This folder is not registered on this computer.")},
        FailRow{"App control off", true, false, true, false, false, true,
                R"({"workspaceId":"w1","mode":"worktree"})", disabled,
                QStringLiteral("App control is off for this folder on this computer.")},
        FailRow{"Tavro delegation off for Tavro", false, true, false, false, false, true,
                R"({"workspaceId":"w1","tavro":true})", disabled,
                QStringLiteral("Tavro delegation is off for this folder on this computer.")},
        FailRow{"the folder sync fails", false, true, true, true, false, true,
                R"({"workspaceId":"w1"})", QStringLiteral("internal"),
                QStringLiteral("Vudi broke.")},
        FailRow{"a worktree of a plain folder", false, true, true, false, false, true,
                R"({"workspaceId":"w1","mode":"worktree"})", QStringLiteral("workspace_not_git"),
                QStringLiteral("This folder is not a Git repository.")},
        FailRow{"an unknown base", true, true, true, false, false, true,
                R"({"workspaceId":"w1","mode":"worktree","base":"no-such-commit"})",
                QStringLiteral("bad_base"),
                QStringLiteral("The base is not a commit of this repository.")},
        FailRow{"a direct session that cannot be made", true, true, true, false, true, true,
                R"({"workspaceId":"w1"})", unavailable, QStringLiteral("cannot build")},
        FailRow{"a worktree session that cannot be made", true, true, true, false, true, true,
                R"({"workspaceId":"w1","mode":"worktree"})", unavailable,
                QStringLiteral("cannot build")}));

// The first start fails when the session is built, after the worktree was asked for. The second
// uses the same chat id, and so the same path and branch name, and succeeds only if both were
// cleared away.
TEST_F(VodaHostStart, AFailedWorktreeStartCanBeRepeated)
{
    const HostState::Folder folder = registeredFolder(QStringLiteral("w1"));
    makeRepository(folder.path);
    open({folder});
    unbuildable.append(QStringLiteral("chat-1"));
    const QJsonObject params = object(R"({"workspaceId":"w1","mode":"worktree"})");
    call(QStringLiteral("c-1"), QStringLiteral("chat-1"), params);
    EXPECT_FALSE(answer(QStringLiteral("c-1")).value(QLatin1String("ok")).toBool());

    // The cause of the failure is removed and nothing else, so whatever the first start left
    // behind would be met by the second.
    unbuildable.clear();
    call(QStringLiteral("c-2"), QStringLiteral("chat-1"), params);
    EXPECT_TRUE(answer(QStringLiteral("c-2")).value(QLatin1String("ok")).toBool());
    EXPECT_TRUE(QFileInfo::exists(worktreePath(QStringLiteral("chat-1"))));
    EXPECT_TRUE(hasBranch(folder.path, QStringLiteral("velquarin/chat-1")));
}

TEST_F(VodaHostStart, KeepsABranchThatMovedOnWhenItsStartFails)
{
    const HostState::Folder folder = registeredFolder(QStringLiteral("w1"));
    makeRepository(folder.path);
    // The branch is checked out elsewhere and gets a commit while the start is prepared.
    const QString hook = folder.path + QStringLiteral("/.git/hooks/post-checkout");
    // Git runs post-checkout in the new worktree once its files are there. The empty commit moves
    // the chat's branch past the commit it was created at. The author is given again because the
    // hook does not get the one used by the git() helper.
    write(hook, "#!/bin/sh\n"
                "git -c user.name=T -c user.email=t@e commit -q --allow-empty -m moved\n");
    // Git skips a hook that is not executable, and the branch would then not move.
    QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    open({folder});
    unbuildable.append(QStringLiteral("chat-1"));

    call(QStringLiteral("c-1"), QStringLiteral("chat-1"),
         object(R"({"workspaceId":"w1","mode":"worktree"})"));
    EXPECT_FALSE(answer(QStringLiteral("c-1")).value(QLatin1String("ok")).toBool());
    // The worktree goes as after any failed start, but the branch stays: its tip is no longer
    // `second`, so deleting it would lose a commit.
    EXPECT_FALSE(QFileInfo::exists(worktreePath(QStringLiteral("chat-1"))));
    ASSERT_TRUE(hasBranch(folder.path, QStringLiteral("velquarin/chat-1")));
    EXPECT_NE(git({QStringLiteral("rev-parse"), QStringLiteral("velquarin/chat-1")}, folder.path),
              second);
}

// Holds the first start at its folder sync and sends two more calls for the same chat. The one
// with equal params waits for the same start; the one that differs in `tavro` is refused at once.
TEST_F(VodaHostStart, RepeatsJoinTheRunningStart)
{
    open({registeredFolder(QStringLiteral("w1"))});
    holdNextSync();
    const QJsonObject params = object(R"({"workspaceId":"w1"})");
    call(QStringLiteral("c-1"), QStringLiteral("chat-1"), params);
    call(QStringLiteral("c-2"), QStringLiteral("chat-1"), params);
    call(QStringLiteral("c-3"), QStringLiteral("chat-1"),
         object(R"({"workspaceId":"w1","tavro":true})"));
    deliver(peer, object(R"({"type":"prompt.ack"})"));
    // One held request for three calls: the repeat joined the first start and did not begin a sync
    // of its own.
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));

    EXPECT_EQ(answers(QStringLiteral("c-3")),
              QList<QJsonObject>{failure(QStringLiteral("c-3"), QStringLiteral("session_exists"),
                                         QStringLiteral("This chat is being started for another "
                                                        "folder."))});
    EXPECT_THAT(answers(QStringLiteral("c-1")), IsEmpty());
    EXPECT_THAT(answers(QStringLiteral("c-2")), IsEmpty());

    vudi.releaseAll();
    const QJsonObject one = answer(QStringLiteral("c-1"));
    const QJsonObject two = answer(QStringLiteral("c-2"));
    EXPECT_TRUE(one.value(QLatin1String("ok")).toBool());
    // The frames differ in their ids, so only the results are compared.
    EXPECT_EQ(one.value(QLatin1String("result")), two.value(QLatin1String("result")));
    deliver(peer, object(R"({"type":"prompt.ack"})"));
    EXPECT_EQ(built.size(), 1);
    // Two callers got an answer, but one session was built and it was announced once.
    EXPECT_EQ(sent(QStringLiteral("session.open")).size(), 1);
}

TEST_F(VodaHostStart, AnExistingSessionAnswersForItself)
{
    // The first folder allows App control but not Tavro delegation, which the third row below
    // needs.
    open({registeredFolder(QStringLiteral("w1"), true, false),
          registeredFolder(QStringLiteral("w2"))});
    call(QStringLiteral("c-0"), QStringLiteral("chat-1"), object(R"({"workspaceId":"w1"})"));
    ASSERT_TRUE(answer(QStringLiteral("c-0")).value(QLatin1String("ok")).toBool());
    ASSERT_EQ(built.size(), 1);
    // Changes the live record by hand. Answers that carry generation 3 prove that the host reads
    // the session as it is now and does not repeat its first answer.
    built.first()->meta().generation = 3;
    QJsonObject current = SessionStart::result(built.first()->meta());

    // The expected frames carry the id "c" as a placeholder, which the loop replaces with the id
    // of each call. A start that fits the session gets its current state; another mode or folder
    // is a conflict; a missing grant is refused even though the session exists.
    const struct
    {
        const char* name;
        const char* params;
        QJsonObject expected;
    } rows[] = {
        {"the same start", R"({"workspaceId":"w1"})", success(QStringLiteral("c"), current)},
        {"other settings", R"({"workspaceId":"w1","mode":"direct","config":{"model":"m2"}})",
         success(QStringLiteral("c"), current)},
        {"for Tavro without delegation", R"({"workspaceId":"w1","tavro":true})",
         failure(QStringLiteral("c"), disabled,
                 QStringLiteral("Tavro delegation is off for this folder on this computer."))},
        {"another mode", R"({"workspaceId":"w1","mode":"worktree"})",
         failure(QStringLiteral("c"), QStringLiteral("session_exists"),
                 QStringLiteral("This chat already has another session on this computer."))},
        {"another folder", R"({"workspaceId":"w2"})",
         failure(QStringLiteral("c"), QStringLiteral("session_exists"),
                 QStringLiteral("This chat already has another session on this computer."))},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Counts up before use, giving c-1 to c-5; c-0 belongs to the first start.
        const QString id = QStringLiteral("c-%1").arg(++n);
        call(id, QStringLiteral("chat-1"), object(row.params));
        QJsonObject expected = row.expected;
        expected.insert(QStringLiteral("id"), id);
        EXPECT_EQ(answer(id), expected);
    }
    EXPECT_EQ(built.size(), 1);
    EXPECT_EQ(built.first()->meta().generation, 3);
    // The second row sent a config, yet the record has none: an answer for an existing session
    // does not take over new settings.
    EXPECT_EQ(built.first()->meta().config, std::nullopt);
    EXPECT_EQ(sent(QStringLiteral("session.open")).size(), 1);
}

TEST_F(VodaHostStart, SetsALeftOverSessionFolderAside)
{
    // Another device's folder of this chat stays in place when the host starts.
    SessionMeta earlier = meta(QStringLiteral("chat-1"));
    earlier.deviceId = QStringLiteral("device-9");
    // Has to be stored before open(), so that the host meets the folder while it restores.
    storeSession(QStringLiteral("chat-1"), earlier.encode());
    open({registeredFolder(QStringLiteral("w1"))});
    // The folder is on disk but not among the sessions, so the call below is treated as a new
    // start.
    ASSERT_TRUE(host->sessions().empty());

    call(QStringLiteral("c-1"), QStringLiteral("chat-1"), object(R"({"workspaceId":"w1"})"));
    EXPECT_TRUE(answer(QStringLiteral("c-1")).value(QLatin1String("ok")).toBool());
    const QString setAside = home.file(QStringLiteral("quarantine/chat-1-") +
                                       QString::number(clock.wallTime().toSecsSinceEpoch()));
    QFile moved(setAside + QStringLiteral("/meta.json"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    // The record arrives in quarantine unchanged; setting it aside is a move and not a rewrite.
    EXPECT_EQ(SessionMeta::decode(moved.readAll()), earlier);
    // Looks for the old record and not for the folder, whose path also belongs to the new session.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("sessions/chat-1/meta.json"))));
}

TEST_F(VodaHostStart, RefusesWhenALeftOverFolderCannotBeSetAside)
{
    SessionMeta earlier = meta(QStringLiteral("chat-1"));
    earlier.server = QStringLiteral("https://elsewhere.example");
    storeSession(QStringLiteral("chat-1"), earlier.encode());
    // A plain file under the name of the quarantine folder makes it impossible to move anything
    // there. It is written after storeSession, since write() needs the home to exist.
    write(home.file(QStringLiteral("quarantine")), "in the way");
    open({registeredFolder(QStringLiteral("w1"))});

    call(QStringLiteral("c-1"), QStringLiteral("chat-1"), object(R"({"workspaceId":"w1"})"));
    EXPECT_EQ(answer(QStringLiteral("c-1")),
              failure(QStringLiteral("c-1"), unavailable,
                      QStringLiteral("This computer could not set aside an earlier session of "
                                     "this chat.")));
    // The earlier record is still there: when it cannot be moved, the start is given up and the
    // record is not overwritten.
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("sessions/chat-1/meta.json"))));
    EXPECT_THAT(built, IsEmpty());
}

// Withdraws App control while Git is in the middle of making the worktree. A check made before
// that work is not enough: the grants must be looked at again afterwards, and the finished
// worktree undone.
TEST_F(VodaHostStart, GrantsWithdrawnWhileTheWorktreeIsMadeFailTheStart)
{
    HostState::Folder folder = registeredFolder(QStringLiteral("w1"));
    makeRepository(folder.path);
    // Git runs this while it makes the worktree; it waits until the test lets it go on.
    const QString gate = home.root() + QStringLiteral("/gate");
    const QString hook = folder.path + QStringLiteral("/.git/hooks/post-checkout");
    // Three files steer the hook. Without `hold` it ends at once; otherwise it creates `reached`
    // to tell the test that Git has got this far, then loops until `go` appears. Each %1 is
    // replaced by the gate folder.
    write(hook, QStringLiteral("#!/bin/sh\n"
                               "[ -e '%1/hold' ] || exit 0\n"
                               "touch '%1/reached'\n"
                               "while [ ! -e '%1/go' ]; do sleep 0.01; done\n")
                    .arg(gate)
                    .toUtf8());
    QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(gate);
    // Arms the hook before the start. The file is removed again further down, so that the second
    // start runs straight through.
    write(gate + QStringLiteral("/hold"), "");
    open({folder});

    const QJsonObject params = object(R"({"workspaceId":"w1","mode":"worktree"})");
    call(QStringLiteral("c-1"), QStringLiteral("chat-1"), params);
    // From here on Git is known to be blocked in the hook, so the change of grants falls between
    // the first check and the end of the worktree.
    ASSERT_TRUE(
        waitUntil([&] { return QFileInfo::exists(gate + QStringLiteral("/reached")); }, 30000));
    awaitTask(link->update([](HostState& state) { state.folders.first().appControl = false; }));
    host->publishFolders();
    // Comes after the new grants are published; released earlier, the start could finish while App
    // control was still on.
    write(gate + QStringLiteral("/go"), "");

    EXPECT_EQ(answer(QStringLiteral("c-1")),
              failure(QStringLiteral("c-1"), disabled,
                      QStringLiteral("App control is off for this folder on this computer.")));
    // Both are gone although Git completed them: the branch still stood at the commit it was made
    // from, unlike in the test with the moved branch.
    EXPECT_FALSE(QFileInfo::exists(worktreePath(QStringLiteral("chat-1"))));
    EXPECT_FALSE(hasBranch(folder.path, QStringLiteral("velquarin/chat-1")));
    EXPECT_THAT(built, IsEmpty());

    // With the grant back, the chat starts: nothing of the failed start is in the way.
    QFile::remove(gate + QStringLiteral("/hold"));
    awaitTask(link->update([](HostState& state) { state.folders.first().appControl = true; }));
    host->publishFolders();
    // Uses the same chat id and params as before, so a leftover path or branch would make this
    // start fail.
    call(QStringLiteral("c-2"), QStringLiteral("chat-1"), params);
    EXPECT_TRUE(answer(QStringLiteral("c-2")).value(QLatin1String("ok")).toBool());
}

// Two equal starts wait at a held folder sync when the shutdown begins. Both must be answered at
// once, before the sync ends, and so must a start that comes in afterwards.
TEST_F(VodaHostStart, ShutdownAnswersTheWaitingStarts)
{
    // A session that does not report keeps the shutdown, and the channel, open.
    storeSession(QStringLiteral("busy"), meta(QStringLiteral("busy")).encode());
    open({registeredFolder(QStringLiteral("w1"))});
    RecordingSession* busy = session(QStringLiteral("busy"));
    ASSERT_NE(busy, nullptr);
    // Done after open(), because the session exists only once the host has restored it.
    busy->report.reset();
    holdNextSync();

    const QJsonObject params = object(R"({"workspaceId":"w1"})");
    call(QStringLiteral("c-1"), QStringLiteral("chat-1"), params);
    call(QStringLiteral("c-2"), QStringLiteral("chat-1"), params);
    deliver(peer, object(R"({"type":"prompt.ack"})"));
    // Both calls share the one held sync, so a single start is under way with two callers waiting
    // for it.
    ASSERT_TRUE(waitUntil([this] { return vudi.heldCount() == 1; }));

    // Kept and not awaited yet: the shutdown begins here and stays unfinished until `busy` reports
    // at the end.
    QCoro::Task<bool> closing = host->shutdown(VodaHost::shutdownTimeout);
    const QString offline = QStringLiteral("This computer stopped hosting Voda work.");
    EXPECT_EQ(answer(QStringLiteral("c-1")),
              failure(QStringLiteral("c-1"), QStringLiteral("device_offline"), offline));
    EXPECT_EQ(answer(QStringLiteral("c-2")),
              failure(QStringLiteral("c-2"), QStringLiteral("device_offline"), offline));
    // A different chat, so this call cannot join the earlier start; it is refused because the host
    // is closing.
    call(QStringLiteral("c-3"), QStringLiteral("chat-2"), params);
    EXPECT_EQ(answer(QStringLiteral("c-3")),
              failure(QStringLiteral("c-3"), QStringLiteral("device_offline"), offline));

    // The start that was under way ends without a further word.
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 0; }));
    deliver(peer, object(R"({"type":"prompt.ack"})"));
    // The count stays at one: once released, the start must not answer again to callers who were
    // already told device_offline.
    EXPECT_EQ(answers(QStringLiteral("c-1")).size(), 1);
    EXPECT_EQ(answers(QStringLiteral("c-2")).size(), 1);
    // The one session is `busy` from the restore, so the released start did not build chat-1.
    EXPECT_EQ(built.size(), 1);
    EXPECT_THAT(sent(QStringLiteral("session.open")), IsEmpty());

    // Lets the session finish its shutdown with a clean report. It was the only session, so the
    // host's answer is true.
    busy->pendingShutdown(true);
    EXPECT_TRUE(awaitTask(std::move(closing)));
}

} // namespace
