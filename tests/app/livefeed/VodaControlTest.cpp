/*
 * Checks when a chat may be driven from this application and what taking or returning control
 * does. The first suite starts from a driveable chat, computer and folder, lets a rule alter them,
 * writes them into the workspace and asks the chat list for its verdict. The second sends control
 * requests to a fake server: a successful answer is merged into the listed chat, a refusal becomes
 * an alert and a delayed reload, and an expired session goes to the expiry callback. Both rely on
 * the workspace state being written before the call under test.
 */
#include "tests/app/livefeed/LiveFeedFixture.h"

#include "tests/support/AwaitTask.h"

#include <ostream>

namespace {

// One change away from a Voda session that this application can drive.
struct Rule
{
    // Also becomes the suffix of the test's name, so it has to be unique and made of letters,
    // digits and underscores.
    const char* name;
    // Edits the driveable starting state in place; an empty function leaves it driveable.
    std::function<void(QJsonObject& chat, QJsonObject& device, QJsonObject& folder,
                       bool& vodaEnabled)>
        change;
    bool expected;
};

// GoogleTest finds this by argument type and uses it to show the row by name instead of dumping
// its bytes.
void PrintTo(const Rule& row, std::ostream* out)
{
    *out << row.name;
}

// QJsonObject is a value type, so execution is read out as a copy, edited and put back; without
// the final insert the chat would stay unchanged. An undefined value removes the key, and a chat
// without execution gets a new one.
void setExecution(QJsonObject& chat, const QString& key, const QJsonValue& value)
{
    QJsonObject execution = chat.value(QStringLiteral("execution")).toObject();
    if (value.isUndefined())
        execution.remove(key);
    else
        execution.insert(key, value);
    chat.insert(QStringLiteral("execution"), execution);
}

class CanControlTest : public LiveFeedFixture, public testing::WithParamInterface<Rule>
{};

TEST_P(CanControlTest, FollowsTheRulesInOrder)
{
    QJsonObject chat = vodaChat(QStringLiteral("c1"));
    QJsonObject device{{QStringLiteral("id"), QStringLiteral("d1")},
                       {QStringLiteral("online"), true},
                       {QStringLiteral("appleControl"), true}};
    QJsonObject folder{{QStringLiteral("id"), QStringLiteral("f1")},
                       {QStringLiteral("appControl"), true}};
    bool vodaEnabled = true;
    // The change has to run before the writes below, because the records are built from these
    // objects.
    GetParam().change(chat, device, folder, vodaEnabled);
    PartWrites::setVodaEnabled(*workspace, vodaEnabled);
    PartWrites::setDevices(*workspace, {Record(device)});
    PartWrites::setFolders(*workspace, {Record(folder)});
    EXPECT_EQ(workspace->chatList().canControl(Record(chat)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CanControlTest,
    testing::Values(
        Rule{"driveable", [](QJsonObject&, QJsonObject&, QJsonObject&, bool&) {}, true},
        Rule{"ordinary_chat_without_voda",
             [](QJsonObject& chat, QJsonObject& device, QJsonObject&, bool& voda) {
                 // Without execution the rules for Voda sessions don't apply, so neither the
                 // unknown computer nor Voda being off may block the chat.
                 chat.remove(QStringLiteral("execution"));
                 device.insert(QStringLiteral("id"), QStringLiteral("gone"));
                 voda = false;
             },
             true},
        Rule{"agent_chat",
             [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool& voda) {
                 // The execution object stays but is of another kind than "device", so Voda being
                 // off must not matter here either.
                 setExecution(chat, QStringLiteral("kind"), QStringLiteral("sandbox"));
                 voda = false;
             },
             true},
        Rule{"voda_off", [](QJsonObject&, QJsonObject&, QJsonObject&, bool& voda) { voda = false; },
             false},
        Rule{"computer_not_driveable_from_here",
             [](QJsonObject&, QJsonObject& device, QJsonObject&, bool&) {
                 device.insert(QStringLiteral("appleControl"), false);
             },
             false},
        Rule{"computer_not_listed",
             [](QJsonObject&, QJsonObject& device, QJsonObject&, bool&) {
                 // The computer is still online and driveable, but under an id the chat doesn't
                 // name, so the lookup has to fail rather than settle for the one listed.
                 device.insert(QStringLiteral("id"), QStringLiteral("d2"));
             },
             false},
        Rule{"computer_offline",
             [](QJsonObject&, QJsonObject& device, QJsonObject&, bool&) {
                 device.insert(QStringLiteral("online"), false);
             },
             false},
        Rule{"folder_not_listed",
             [](QJsonObject&, QJsonObject&, QJsonObject& folder, bool&) {
                 folder.insert(QStringLiteral("id"), QStringLiteral("f2"));
             },
             false},
        Rule{"folder_without_app_control",
             [](QJsonObject&, QJsonObject&, QJsonObject& folder, bool&) {
                 // A missing permission counts as a refusal, the same as false would.
                 folder.remove(QStringLiteral("appControl"));
             },
             false},
        Rule{"archived",
             [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&) {
                 setExecution(chat, QStringLiteral("archivedAt"),
                              QStringLiteral("2026-01-02T03:04:05Z"));
             },
             false},
        Rule{"session_connecting",
             [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&) {
                 setExecution(chat, QStringLiteral("connection"), QStringLiteral("connecting"));
             },
             false},
        Rule{"no_controller_revision",
             [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&) {
                 // Undefined makes setExecution remove the key, so this is a missing revision and
                 // not a null one.
                 setExecution(chat, QStringLiteral("controllerRevision"), QJsonValue::Undefined);
             },
             false},
        Rule{"controller_revision_not_a_number",
             [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&) {
                 // A boolean must not be converted to revision 1.
                 setExecution(chat, QStringLiteral("controllerRevision"), true);
             },
             false},
        Rule{"controller_revision_fractional",
             [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&) {
                 // A fractional revision must be refused, not cut down to 2.
                 setExecution(chat, QStringLiteral("controllerRevision"), 2.5);
             },
             false}),
    [](const testing::TestParamInfo<Rule>& info) { return std::string(info.param.name); });

class VodaControlTest : public LiveFeedFixture
{
protected:
    VodaControlTest()
    {
        // The tests below start with control allowed and c1 listed, so a test that expects nothing
        // to be sent has to break one condition itself.
        driveable();
        PartWrites::setChats(*workspace, {Record(vodaChat(QStringLiteral("c1")))});
    }

    // Reads the list anew on each call, so after a control request it shows what the answer
    // changed. The list must not be empty.
    Record listedChat() const { return workspace->chatList().chats().first(); }

    QList<FakeRequest> controlRequests() const
    {
        return vudi.requestsTo("/api/voda/sessions/c1/control");
    }
};

TEST_F(VodaControlTest, TakingControlSendsTheSeenRevisionAndAppliesTheAnswerAtOnce)
{
    QList<std::optional<QString>> resumed;
    workspace->setResumeVoda([&](std::optional<QString> chat) { resumed.append(chat); });
    const QJsonObject me{{QStringLiteral("kind"), QStringLiteral("macos")},
                         {QStringLiteral("id"), QStringLiteral("client-1")}};
    // The answer is held until releaseAll, which keeps the first request in flight while the busy
    // state and the second call are checked.
    vudi.on(
        "POST", "/api/voda/sessions/c1/control",
        FakeReply::json(
            200, QJsonObject{{QStringLiteral("session"),
                              QJsonObject{{QStringLiteral("chatId"), QStringLiteral("c1")},
                                          {QStringLiteral("controller"), me},
                                          {QStringLiteral("controllerRevision"), 4},
                                          {QStringLiteral("type"), QStringLiteral("ignored")}}}})
            .held());

    // A QCoro task starts running when it is called, so busy is already set here although nothing
    // has been awaited yet.
    QCoro::Task<void> taking = workspace->openChat().control(listedChat(), true);
    EXPECT_TRUE(workspace->openChat().busy());
    ASSERT_TRUE(vudi.waitForRequests(1));
    // One control request at a time: a second one while busy is dropped.
    awaitTask(workspace->openChat().control(listedChat(), false));
    vudi.releaseAll();
    awaitTask(std::move(taking));

    ASSERT_EQ(controlRequests().size(), 1);
    const FakeRequest request = controlRequests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.query.isEmpty());
    // The revision sent is the 3 the listed chat carried when control was asked for; the server's
    // new one is 4.
    EXPECT_EQ(request.json(), (QJsonObject{{QStringLiteral("action"), QStringLiteral("take")},
                                           {QStringLiteral("expectedControllerRevision"), 3},
                                           {QStringLiteral("client"), me}}));
    const Record execution = listedChat().execution();
    // The answer is merged into execution, not put in its place: controller and revision change
    // from the answer, while kind, which the answer lacks, is still there.
    EXPECT_EQ(execution.object(QStringLiteral("controller")).fields(), me);
    EXPECT_EQ(execution.number(QStringLiteral("controllerRevision")), 4);
    EXPECT_EQ(execution.text(QStringLiteral("kind")), QStringLiteral("device"));
    EXPECT_EQ(resumed, QList<std::optional<QString>>{QStringLiteral("c1")});
    EXPECT_FALSE(workspace->openChat().busy());
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

TEST_F(VodaControlTest, ReturningControlSendsReturn)
{
    // An answer without a session is accepted too, and busy is cleared all the same.
    vudi.on("POST", "/api/voda/sessions/c1/control", FakeReply::json(200, QJsonObject{}));
    awaitTask(workspace->openChat().control(listedChat(), false));
    ASSERT_EQ(controlRequests().size(), 1);
    EXPECT_EQ(controlRequests().first().json().value(QStringLiteral("action")),
              QStringLiteral("return"));
    EXPECT_FALSE(workspace->openChat().busy());
}

TEST_F(VodaControlTest, NothingIsSentWithoutARevisionWhenNotDriveableOrWhileBusy)
{
    QJsonObject unrevised = vodaChat(QStringLiteral("c1"));
    setExecution(unrevised, QStringLiteral("controllerRevision"), QJsonValue::Undefined);
    // The chat without a revision is passed in directly; the listed c1 keeps its own, so the later
    // cases fail for their own reasons.
    awaitTask(workspace->openChat().control(Record(unrevised), true));
    EXPECT_FALSE(workspace->openChat().busy());

    PartWrites::setVodaEnabled(*workspace, false);
    awaitTask(workspace->openChat().control(listedChat(), true));
    EXPECT_FALSE(workspace->openChat().busy());

    // Voda is switched back on so that busy is the one thing left to stop the next call.
    PartWrites::setVodaEnabled(*workspace, true);
    PartWrites::setBusy(*workspace, true);
    awaitTask(workspace->openChat().control(listedChat(), true));
    // The dropped call must not clear a busy flag that it didn't set.
    EXPECT_TRUE(workspace->openChat().busy());

    // Nothing went out: the first request the server sees is this one.
    vudi.on("GET", "/api/ping", FakeReply::json(200, QJsonObject{}));
    awaitTask(api->call(QStringLiteral("/api/ping"), QStringLiteral("GET")));
    EXPECT_EQ(vudi.requests().size(), 1);
}

TEST_F(VodaControlTest, ARefusalIsReportedAndTheChatReloadedAfterAPause)
{
    vudi.on("POST", "/api/voda/sessions/c1/control",
            FakeReply::error(409, QStringLiteral("<i>Someone else</i> took control. Reload."),
                             QStringLiteral("controller_conflict")));
    workspace->openChat().select(QStringLiteral("c1"));
    awaitTask(workspace->openChat().control(listedChat(), true));

    // The server's message reaches the alert unchanged, markup included.
    EXPECT_EQ(workspace->alerts().error(),
              QStringLiteral("<i>Someone else</i> took control. Reload."));
    EXPECT_FALSE(workspace->openChat().busy());
    // A refusal changes nothing locally: the revision is still the 3 that was sent.
    EXPECT_EQ(listedChat().execution().number(QStringLiteral("controllerRevision")), 3);
    // The reload waits on the manual clock, so no chat request may exist until the 200 ms have
    // been advanced.
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{200ms});
    EXPECT_TRUE(vudi.requestsTo("/api/chats/c1").isEmpty());
    clock.advance(200ms);
    // Advancing the clock only starts the reload; the request reaches the server later, hence the
    // wait.
    EXPECT_TRUE(waitUntil([&] { return vudi.requestsTo("/api/chats/c1").size() == 1; }));
}

TEST_F(VodaControlTest, AnExpiredSessionEndsTheSessionInsteadOfShowingAnError)
{
    int expiries = 0;
    workspace->setOnExpiry([&] { ++expiries; });
    vudi.on("POST", "/api/voda/sessions/c1/control",
            FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("unauthorized")));
    // A 401 is reported once through the expiry callback and leaves no alert behind, unlike the
    // 409 above.
    awaitTask(workspace->openChat().control(listedChat(), true));
    EXPECT_EQ(expiries, 1);
    EXPECT_FALSE(workspace->alerts().error().has_value());
    EXPECT_FALSE(workspace->openChat().busy());
}

} // namespace
