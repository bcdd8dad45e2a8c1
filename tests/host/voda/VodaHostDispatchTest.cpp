/*
 * Checks what a host does with the frames that reach it over the device channel: which session
 * gets them, which are refused and with what reply, and which are dropped. Each test starts with
 * one stored session on an online host. It pushes frames in with deliver(), which returns once a
 * marker sent after the frame has been answered, and then looks at what the recording session
 * noted and at what sent() finds on the connection. The last tests leave the channel or stop the
 * host instead.
 */
#include "tests/host/voda/VodaHostFixture.h"

#include "tests/support/AwaitTask.h"

#include <QFile>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace VodaHostDispatchTestLocal {

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Frames written as literals carry no "v". The fixture's text() adds it on sending, and
// withoutVersion() takes it off again before a comparison.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A host with the session "chat-a" in the registered folder "w1", online.
class VodaHostDispatch : public VodaHostFixture
{
protected:
    // The order matters: the session folder has to be on disk before makeHost(), because the
    // session is looked up straight after it, before the host is started. Going online comes last,
    // so each test begins with a connected peer.
    void SetUp() override
    {
        HostState state = signedIn();
        state.folders = {registeredFolder(QStringLiteral("w1"))};
        SessionMeta stored = meta(QStringLiteral("chat-a"));
        // Above zero, so that the tests can also send a frame for a lower, outdated generation.
        stored.generation = 2;
        storeSession(QStringLiteral("chat-a"), stored.encode());
        makeHost(state);
        chat = session(QStringLiteral("chat-a"));
        ASSERT_NE(chat, nullptr);
        peer = goOnline();
        ASSERT_NE(peer, nullptr);
    }

    // The frames of one type the host sent.
    QList<QJsonObject> sent(const QString& type) const
    {
        QList<QJsonObject> frames;
        // The hello and the replies to markers are already left out by received(), so counts here
        // concern only the frames a test caused.
        for (const QJsonObject& frame : received(peer))
            if (frame.value(QLatin1String("type")).toString() == type)
                frames.append(withoutVersion(frame));
        return frames;
    }

    // Stays valid for the whole test, since the fixture's list of built sessions shares ownership
    // with the host.
    RecordingSession* chat = nullptr;
    // The current connection. A test that reconnects has to assign the new peer, and sent() then
    // no longer sees frames of the old one.
    FakeSocketClient* peer = nullptr;
};

struct UnknownRow
{
    const char* name;
    const char* frame;
    // The whole error frame without its "v"; an extra or missing key fails the row.
    const char* reply;
};

void PrintTo(const UnknownRow& row, std::ostream* out)
{
    *out << row.name;
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class HostUnknownSession : public VodaHostDispatch, public testing::WithParamInterface<UnknownRow>
{};

TEST_P(HostUnknownSession, IsAnsweredWithTheRequestKeyAsSent)
{
    deliver(peer, object(GetParam().frame));
    // Matches a list of exactly one frame, so a second error would fail as well. The checks after
    // it make sure that the existing session did not get a frame meant for "chat-z".
    EXPECT_THAT(sent(QStringLiteral("error")), ElementsAre(object(GetParam().reply)));
    EXPECT_THAT(chat->answers, IsEmpty());
    EXPECT_THAT(chat->stops, IsEmpty());
}

// The reply's "ref" repeats the request key with its JSON type: 42 comes back as a number, "k-1"
// as text. Without a key it is "session".
INSTANTIATE_TEST_SUITE_P(
    Frames, HostUnknownSession,
    testing::Values(
        UnknownRow{"stop with a number key", R"({"type":"stop","chatId":"chat-z","requestKey":42})",
                   R"({"type":"error","voda":"unknown_session",)"
                   R"("message":"This computer has no such session.","ref":42})"},
        UnknownRow{"answer with a text key",
                   R"({"type":"answer","chatId":"chat-z","requestKey":"k-1"})",
                   R"({"type":"error","voda":"unknown_session",)"
                   R"("message":"This computer has no such session.","ref":"k-1"})"},
        UnknownRow{"stop without a key", R"({"type":"stop","chatId":"chat-z"})",
                   R"({"type":"error","voda":"unknown_session",)"
                   R"("message":"This computer has no such session.","ref":"session"})"}));

// Sends one frame of each kind to the same session and expects each in its own list and nowhere
// else, with no error sent back.
TEST_F(VodaHostDispatch, RoutesTheSessionsFrames)
{
    const QJsonObject answer = object(R"({"type":"answer","chatId":"chat-a","questionId":"q"})");
    const QJsonObject stop = object(R"({"type":"stop","chatId":"chat-a","generation":2})");
    const QJsonObject ack =
        object(R"({"type":"replicate.ack","chatId":"chat-a","generation":2,"offset":10})");
    for (const QJsonObject& frame : {answer, stop, ack})
        deliver(peer, frame);

    // Asserted before first() is called, which must not be used on an empty list.
    ASSERT_EQ(chat->answers.size(), 1);
    EXPECT_EQ(withoutVersion(chat->answers.first()), answer);
    ASSERT_EQ(chat->stops.size(), 1);
    EXPECT_EQ(withoutVersion(chat->stops.first().frame), stop);
    // Tells a stop that came from the server from one the host orders itself, which is recorded as
    // "host".
    EXPECT_EQ(chat->stops.first().by, QStringLiteral("vudi"));
    ASSERT_EQ(chat->acks.size(), 1);
    EXPECT_EQ(withoutVersion(chat->acks.first()), ack);
    EXPECT_THAT(sent(QStringLiteral("error")), IsEmpty());
}

TEST_F(VodaHostDispatch, ResumeReadsMissingNumbersAsZero)
{
    // The cursor lacks a generation and the replica lacks a digest. They arrive as 0 and as an
    // empty string, while the numbers that were sent (7, 2 and 99) pass unchanged.
    deliver(peer, object(R"({"type":"session.resume","chatId":"chat-a",)"
                         R"("cursor":{"seq":7},"replica":{"generation":2,"offset":99}})"));
    // Has no "replica" at all and must not reach the session, which is why one resume is still the
    // right count after two frames.
    deliver(peer, object(R"({"type":"session.resume","chatId":"chat-a","cursor":{"seq":1}})"));
    ASSERT_EQ(chat->resumes.size(), 1);
    const auto& [cursor, replica] = chat->resumes.first();
    EXPECT_EQ(cursor.generation, 0);
    EXPECT_EQ(cursor.seq, 7);
    EXPECT_EQ(replica.generation, 2);
    EXPECT_EQ(replica.offset, 99);
    EXPECT_EQ(replica.sha256, QString());
}

// One sequence of controller frames for one session. Positions count from 0, so a "kept" of 1
// means the second frame sent.
struct ControllerRow
{
    const char* name;
    // The revisions sent one after another; absent: no "controllerRevision".
    std::vector<std::optional<int>> revisions;
    // Which of them the session holds at the end, by position; -1: none.
    int kept;
};

void PrintTo(const ControllerRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostControllerRevision : public VodaHostDispatch,
                               public testing::WithParamInterface<ControllerRow>
{};

// Each frame's kind is made from its position, "k0", "k1" and so on. This shows which frame was
// kept even when two revisions are equal.
TEST_P(HostControllerRevision, KeepsTheFrameUnlessItsRevisionIsLower)
{
    const ControllerRow& row = GetParam();
    for (size_t i = 0; i < row.revisions.size(); ++i) {
        QJsonObject frame{{QStringLiteral("type"), QStringLiteral("controller")},
                          {QStringLiteral("chatId"), QStringLiteral("chat-a")},
                          {QStringLiteral("controller"),
                           QJsonObject{{QStringLiteral("kind"), QStringLiteral("k%1").arg(i)}}}};
        // A row's empty optional leaves the key out of the frame, which is a different case from
        // sending -1.
        if (row.revisions[i])
            frame.insert(QStringLiteral("controllerRevision"), *row.revisions[i]);
        deliver(peer, frame);
    }
    if (row.kept < 0) {
        EXPECT_EQ(chat->controller(), std::nullopt);
        return;
    }
    ASSERT_TRUE(chat->controller());
    EXPECT_EQ(chat->controller()
                  ->value(QLatin1String("controller"))
                  .toObject()
                  .value(QLatin1String("kind")),
              QStringLiteral("k%1").arg(row.kept));
    // The snapshot has to show the same kind as the frame the session holds, not that of a frame
    // that was dropped.
    EXPECT_EQ(host->snapshot().sessions.first().controller, QStringLiteral("k%1").arg(row.kept));
}

// A frame replaces the held one when its revision is equal or higher: {3, 3} ends with position 1,
// {3, 2} stays at position 0. With nothing held, a missing revision and -1 are both accepted.
// After revision 1 a missing one counts as lower and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Revisions, HostControllerRevision,
    testing::Values(ControllerRow{"missing on a session without one", {std::nullopt}, 0},
                    ControllerRow{"minus one on a session without one", {-1}, 0},
                    ControllerRow{"missing after revision 1", {1, std::nullopt}, 0},
                    ControllerRow{"equal replaces", {3, 3}, 1},
                    ControllerRow{"lower dropped", {3, 2}, 0},
                    ControllerRow{"higher replaces", {0, 5}, 1}));

// The rows share one session and its file, so their order matters: the row that is applied comes
// last, and the refused ones before it can all expect an empty config. The session's generation is
// 2, and the text "2" does not count as a match.
TEST_F(VodaHostDispatch, ReconfigureOnlyForTheSessionsGeneration)
{
    const struct
    {
        const char* name;
        const char* frame;
        bool applied;
    } rows[] = {
        {"other generation",
         R"({"type":"reconfigure","chatId":"chat-a","generation":1,)"
         R"("config":{"model":"old"}})",
         false},
        {"generation as text",
         R"({"type":"reconfigure","chatId":"chat-a","generation":"2",)"
         R"("config":{"model":"old"}})",
         false},
        {"config not an object",
         R"({"type":"reconfigure","chatId":"chat-a","generation":2,"config":[1]})", false},
        {"same generation",
         R"({"type":"reconfigure","chatId":"chat-a","generation":2,)"
         R"("config":{"model":"m2"}})",
         true},
    };
    const QString file = home.file(QStringLiteral("sessions/chat-a/meta.json"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        deliver(peer, object(row.frame));
        // Opened anew for each row, because the change has to be on disk by the time the frame is
        // handled, not only in the session's memory.
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const std::optional<SessionMeta> onDisk = SessionMeta::decode(stored.readAll());
        ASSERT_TRUE(onDisk);
        // Empty bytes stand for "no config". The value_or() calls below turn an absent config into
        // the same value, for the session and for the file.
        const QByteArray expected = row.applied ? QByteArray(R"({"model":"m2"})") : QByteArray();
        EXPECT_EQ(chat->meta().config.value_or(QByteArray()), expected);
        EXPECT_EQ(onDisk->config.value_or(QByteArray()), expected);
    }
}

// An error frame sets the host's last error whatever it refers to, but only a "ref" of
// "replicate:" plus a known chat's id also resets that session's replication. The last row follows
// one that left "Other." behind, so it shows that an error without a message clears the text.
TEST_F(VodaHostDispatch, ErrorFramesSetTheLastErrorAndResetReplication)
{
    const struct
    {
        const char* name;
        const char* frame;
        std::optional<QString> lastError;
        int resets;
    } rows[] = {
        {"replication of the session",
         R"({"type":"error","ref":"replicate:chat-a","message":"Gone."})", QStringLiteral("Gone."),
         1},
        {"replication of another chat",
         R"({"type":"error","ref":"replicate:chat-z","message":"Other."})",
         QStringLiteral("Other."), 0},
        {"without a message", R"({"type":"error","ref":"x"})", std::nullopt, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The session is shared by all rows, so acks from an earlier row would spoil the count.
        chat->acks.clear();
        const qsizetype before = statuses.size();
        deliver(peer, object(row.frame));
        EXPECT_EQ(host->lastError(), row.lastError);
        ASSERT_EQ(chat->acks.size(), row.resets);
        if (row.resets) {
            // The reset reaches the session as an ack for generation 0 and offset 0 with no
            // digest. It is compared as it stands, without removing a "v".
            EXPECT_EQ(chat->acks.first(), object(R"({"generation":0,"offset":0,"sha256":""})"));
        }
        // A higher count proves that this frame caused a status to be published; without it,
        // last() could be one from an earlier row.
        ASSERT_GT(statuses.size(), before);
        EXPECT_EQ(statuses.last().lastError, row.lastError);
    }
}

TEST_F(VodaHostDispatch, RemoteCallsAreAnsweredOnceOrDropped)
{
    // Long enough to push the refusal past its limit. The text before the method name has 26
    // characters, so the message cut to 2000 keeps 1974 of the 3000 letters and loses the closing
    // full stop.
    const QString longMethod(3000, QLatin1Char('m'));
    const struct
    {
        const char* name;
        QJsonObject frame;
        // Absent for calls that get no reply at all: without an id there is nothing to answer to,
        // and a call without a method is dropped as well.
        std::optional<QJsonObject> error;
    } rows[] = {
        {"no id", object(R"({"type":"rpc.req","method":"files/get"})"), std::nullopt},
        {"no method", object(R"({"type":"rpc.req","id":"c-1"})"), std::nullopt},
        {"unknown method", object(R"({"type":"rpc.req","id":"c-2","method":"shell/run"})"),
         object(R"({"voda":"unknown_method","message":"This host does not answer shell/run."})")},
        {"a message cut to 2000",
         QJsonObject{{QStringLiteral("type"), QStringLiteral("rpc.req")},
                     {QStringLiteral("id"), QStringLiteral("c-3")},
                     {QStringLiteral("method"), longMethod}},
         QJsonObject{{QStringLiteral("voda"), QStringLiteral("unknown_method")},
                     {QStringLiteral("message"),
                      (QStringLiteral("This host does not answer ") + longMethod).left(2000)}}},
        {"files of an unknown chat",
         object(R"({"type":"rpc.req","id":"c-4","method":"files/get","chatId":"chat-z"})"),
         object(R"({"voda":"not_found","message":"This computer has no such session."})")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Replies pile up on the one connection, so only those after this position belong to the
        // current row.
        const qsizetype before = sent(QStringLiteral("rpc.res")).size();
        deliver(peer, row.frame);
        const QList<QJsonObject> answers = sent(QStringLiteral("rpc.res")).mid(before);
        if (!row.error) {
            EXPECT_THAT(answers, IsEmpty());
            continue;
        }
        ASSERT_EQ(answers.size(), 1);
        // The id is copied from the request, since the caller can match a reply to its call only
        // by that.
        EXPECT_EQ(answers.first(),
                  (QJsonObject{{QStringLiteral("type"), QStringLiteral("rpc.res")},
                               {QStringLiteral("id"), row.frame.value(QLatin1String("id"))},
                               {QStringLiteral("ok"), false},
                               {QStringLiteral("error"), *row.error}}));
    }
}

TEST_F(VodaHostDispatch, FilesOfASessionAreAnswered)
{
    // The session's cwd is the root of the test home, not the registered folder, so the file has
    // to be put there for the relative path to find it.
    QFile file(meta(QStringLiteral("chat-a")).cwd + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    // Prepared before the call goes out, so that a request for the workspaces made while the call
    // is handled finds an answer.
    vudi.on("GET", u"/api/voda/device/workspaces",
            FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), QJsonArray()}}));
    deliver(peer, object(R"({"type":"rpc.req","id":"f-1","method":"files/get","chatId":"chat-a",)"
                         R"("params":{"path":"notes.txt"}})"));
    // The marker's reply only shows that the call was taken in. The file answer may come later, so
    // it is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("rpc.res")).isEmpty(); }));
    const QJsonObject answer = sent(QStringLiteral("rpc.res")).first();
    EXPECT_EQ(answer.value(QLatin1String("id")), QStringLiteral("f-1"));
    // Only the presence of the key is checked; the test passes with either value.
    EXPECT_TRUE(answer.contains(QLatin1String("ok")));
}

struct CommandRow
{
    const char* name;
    const char* frame;
    // The refusal the host sends; absent: the session gets the prompt.
    const char* refusal;
};

void PrintTo(const CommandRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostCommands : public VodaHostDispatch, public testing::WithParamInterface<CommandRow>
{};

// A row ends in one of two ways: exactly one error frame and an untouched session, or no error and
// one prompt with the expected payload. Checking both sides catches a host that refuses a command
// but passes it on anyway.
TEST_P(HostCommands, AreCheckedBeforeTheyReachTheSession)
{
    const CommandRow& row = GetParam();
    deliver(peer, object(row.frame));
    if (row.refusal) {
        EXPECT_THAT(sent(QStringLiteral("error")), ElementsAre(object(row.refusal)));
        EXPECT_THAT(chat->commands, IsEmpty());
    } else {
        EXPECT_THAT(sent(QStringLiteral("error")), IsEmpty());
        ASSERT_EQ(chat->commands.size(), 1);
        // The same payload is expected of whole and chunked commands, so the session cannot tell
        // how a prompt was sent.
        EXPECT_EQ(chat->commands.first().second, object(R"({"message":"hi"})"));
    }
}

// A payload decides that the command is whole: next to it, index 5 and data "!!" are ignored.
// Chunks have to start at index 0, so a lone chunk with index 1 is out of order even when marked
// last. The error's "ref" is the command id, except when that id is malformed; then it is
// "command".
INSTANTIATE_TEST_SUITE_P(
    Frames, HostCommands,
    testing::Values(
        CommandRow{"whole",
                   R"({"type":"command","chatId":"chat-a","commandId":"c1",)"
                   R"("kind":"prompt","payload":{"message":"hi"}})",
                   nullptr},
        CommandRow{"whole with chunk fields",
                   R"({"type":"command","chatId":"chat-a","commandId":"c1","kind":"prompt",)"
                   R"("payload":{"message":"hi"},"index":5,"data":"!!"})",
                   nullptr},
        CommandRow{"one chunk",
                   R"({"type":"command","chatId":"chat-a","commandId":"c1",)"
                   R"("kind":"prompt","index":0,"last":true,)"
                   R"("data":"eyJtZXNzYWdlIjoiaGkifQ=="})",
                   nullptr},
        CommandRow{"malformed id",
                   R"({"type":"command","chatId":"chat-a","commandId":"-c","kind":"prompt"})",
                   R"({"type":"error","voda":"bad_frame",)"
                   R"("message":"The command id is malformed.","ref":"command"})"},
        CommandRow{"no kind", R"({"type":"command","chatId":"chat-a","commandId":"c1"})",
                   R"({"type":"error","voda":"unsupported",)"
                   R"("message":"This host takes prompts only.","ref":"c1"})"},
        CommandRow{"unknown chat",
                   R"({"type":"command","chatId":"chat-z","commandId":"c1",)"
                   R"("kind":"prompt","payload":{"message":"hi"}})",
                   R"({"type":"error","voda":"unknown_session",)"
                   R"("message":"This computer has no such session.","ref":"c1"})"},
        CommandRow{"chunk out of order",
                   R"({"type":"command","chatId":"chat-a","commandId":"c1","kind":"prompt",)"
                   R"("index":1,"last":true,"data":""})",
                   R"({"type":"error","voda":"bad_frame",)"
                   R"("message":"The prompt's chunks arrived out of order.","ref":"c1"})"},
        CommandRow{"chunk not Base64",
                   R"({"type":"command","chatId":"chat-a","commandId":"c1","kind":"prompt",)"
                   R"("index":0,"last":true,"data":"%%%"})",
                   R"({"type":"error","voda":"bad_frame",)"
                   R"("message":"The prompt is not JSON.","ref":"c1"})"}));

TEST_F(VodaHostDispatch, LeavingOnlineDropsPartCommandsAndDetachesSessions)
{
    // Lacks "last", so the host has to hold this part and wait for the next one.
    deliver(peer, object(R"({"type":"command","chatId":"chat-a","commandId":"c1",)"
                         R"("kind":"prompt","index":0,"data":"eyJtZXNz"})"));
    // Cleared so that the "detach" found below can only come from losing the connection.
    chat->calls.clear();
    peer->drop();
    ASSERT_TRUE(waitUntil([&] { return !host->online(); }));
    EXPECT_THAT(chat->calls, testing::Contains(QStringLiteral("detach")));

    peer = goOnline();
    ASSERT_NE(peer, nullptr);
    // Would complete the command if the first part were still held. As it was dropped with the old
    // connection, index 1 is now out of order and gives one error on the new one.
    deliver(peer, object(R"({"type":"command","chatId":"chat-a","commandId":"c1",)"
                         R"("kind":"prompt","index":1,"last":true,"data":"YWdlIjoiaGkifQ=="})"));
    EXPECT_THAT(chat->commands, IsEmpty());
    EXPECT_EQ(sent(QStringLiteral("error")).size(), 1);
}

TEST_F(VodaHostDispatch, StopAllStopsEverySessionAsTheHost)
{
    host->stopAll();
    ASSERT_EQ(chat->stops.size(), 1);
    // The host has no request to pass on here, so the session gets an empty frame, and the origin
    // tells it who asked.
    EXPECT_EQ(chat->stops.first().frame, QJsonObject());
    EXPECT_EQ(chat->stops.first().by, QStringLiteral("host"));
}

TEST_F(VodaHostDispatch, StoppingRecordsTheReason)
{
    host->stop();
    // The stop takes effect later than the call returns, so the connection text is awaited before
    // the last error and the last published status are read.
    ASSERT_TRUE(
        waitUntil([&] { return host->snapshot().connection == QStringLiteral("Stopped"); }));
    EXPECT_EQ(host->lastError(), QStringLiteral("Stopped"));
    EXPECT_EQ(statuses.last().lastError, QStringLiteral("Stopped"));
}

} // namespace

} // namespace VodaHostDispatchTestLocal
