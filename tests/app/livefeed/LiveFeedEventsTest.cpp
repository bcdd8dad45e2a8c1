/*
 * Hands JSON event frames straight to the open chat of a workspace, with no socket in between, and
 * checks what each kind of frame does to the chat list, devices, alerts, transcript and status.
 * Small helpers build the frames, and parameterised tests run one body over a table of rows. State
 * changes are checked right after the frame is handed over. Reloads are debounced on the fixture's
 * manual clock, so a test first looks at what is pending, and where it follows a reload through,
 * it advances the clock and waits for the HTTP request to reach the fake server.
 */
#include "tests/app/livefeed/LiveFeedFixture.h"

#include <ostream>

namespace {

// The type goes in last, so it replaces a "type" already among the members. Taking the members by
// value lets a test pass a brace list and leaves the caller's object untouched.
QJsonObject event(const QString& type, QJsonObject members = {})
{
    members.insert(QStringLiteral("type"), type);
    return members;
}

// The same object serves twice: wrapped in a Record as the listed chat, and bare as the "chat"
// member of a frame.
QJsonObject chatWithStatus(const QString& id, const QString& status)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("status"), status}};
}

// The base of the test classes here. It does not call follow(), so no feed loop of its own adds
// waits to the clock, and scheduled() can be compared with an exact list.
class LiveFeedEventsTest : public LiveFeedFixture
{
protected:
    void receive(const QJsonObject& frame) { workspace->openChat().receive(Record(frame)); }

    // The debounced reloads that are due: the chat reload waits 0.2 s, the list reload 0.35 s.
    QList<std::chrono::milliseconds> scheduled() const { return clock.pendingDelays(); }

    // Returns a copy taken at the time of the call, so it must be called again after a further
    // frame. An id that is not listed gives a default Record, not a failure.
    Record listed(const QString& id) const
    {
        for (const Record& chat : workspace->chatList().chats()) {
            if (chat.id() == id)
                return chat;
        }
        return {};
    }
};

struct Alert
{
    // Becomes the suffix of the test's name, so it has to be unique within its table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    bool alertsOn;
    bool quiet;
    // The chat selected before the update comes; nullopt leaves none selected.
    std::optional<QString> open;
    QString before;
    QString after;
    // nullopt means that the update must raise no notice and leave the notice id as it was.
    std::optional<ChatNotice> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const Alert& row, std::ostream* out)
{
    *out << row.name;
}

class LiveFeedAlertTest : public LiveFeedEventsTest, public testing::WithParamInterface<Alert>
{};

// The chat is listed with its old status first, because a notice depends on the change between two
// statuses. The new status must be stored in each case, also where the notice is held back.
TEST_P(LiveFeedAlertTest, AChatUpdateIsStoredAndRaisesTheNoticeItCalls)
{
    const Alert& row = GetParam();
    workspace->alerts().configure(row.alertsOn);
    PartWrites::setChats(*workspace, {Record(chatWithStatus(QStringLiteral("c1"), row.before))});
    workspace->openChat().select(row.open);
    // Read after the setup and just before the frame, so that a difference later can only come
    // from the update itself.
    const QUuid noticeID = workspace->alerts().noticeID();

    receive(event(QStringLiteral("chat.updated"),
                  {{QStringLiteral("chat"), chatWithStatus(QStringLiteral("c1"), row.after)},
                   {QStringLiteral("quiet"), row.quiet}}));
    EXPECT_EQ(listed(QStringLiteral("c1")).text(QStringLiteral("status")), row.after);
    EXPECT_EQ(workspace->alerts().notice(), row.expected);
    if (row.expected) {
        EXPECT_EQ(workspace->alerts().noticeChat(), QStringLiteral("c1"));
        // A raised notice gets a new id, which tells it apart from the state before even if its
        // kind and chat were the same.
        EXPECT_NE(workspace->alerts().noticeID(), noticeID);
    } else {
        EXPECT_FALSE(workspace->alerts().noticeChat().has_value());
        EXPECT_EQ(workspace->alerts().noticeID(), noticeID);
    }
}

// The first two rows raise a notice: running to idle gives complete, and running to needs_input
// gives waiting even while another chat, c2, is open. The other three each change one condition
// that silences it: alerts switched off, a frame marked quiet, or c1 itself being the open chat.
INSTANTIATE_TEST_SUITE_P(
    Updates, LiveFeedAlertTest,
    testing::Values(Alert{"finished", true, false, std::nullopt, QStringLiteral("running"),
                          QStringLiteral("idle"), ChatNotice::complete},
                    Alert{"needs_input", true, false, QStringLiteral("c2"),
                          QStringLiteral("running"), QStringLiteral("needs_input"),
                          ChatNotice::waiting},
                    Alert{"alerts_off", false, false, std::nullopt, QStringLiteral("running"),
                          QStringLiteral("idle"), std::nullopt},
                    Alert{"quiet", true, true, std::nullopt, QStringLiteral("running"),
                          QStringLiteral("idle"), std::nullopt},
                    Alert{"open_chat", true, false, QStringLiteral("c1"), QStringLiteral("running"),
                          QStringLiteral("error"), std::nullopt}),
    [](const testing::TestParamInfo<Alert>& info) { return std::string(info.param.name); });

// Alerts are on and needs_input would call for a notice in a listed chat, but c2 has no earlier
// status here to have changed from.
TEST_F(LiveFeedEventsTest, AnUpdateOfAnUnlistedChatAddsItWithoutANotice)
{
    workspace->alerts().configure(true);
    PartWrites::setChats(*workspace, {chatRecord(QStringLiteral("c1"))});
    receive(event(QStringLiteral("chat.updated"),
                  {{QStringLiteral("chat"),
                    chatWithStatus(QStringLiteral("c2"), QStringLiteral("needs_input"))}}));
    // Asserted, not expected, since first() on an empty list is not allowed.
    ASSERT_EQ(workspace->chatList().chats().size(), 2);
    // The added chat goes in front of the one already listed.
    EXPECT_EQ(workspace->chatList().chats().first().id(), QStringLiteral("c2"));
    EXPECT_FALSE(workspace->alerts().notice().has_value());
}

// The deleted chat is also the open one, so the selection has to be cleared along with the list
// entry.
TEST_F(LiveFeedEventsTest, ADeletedChatIsRemoved)
{
    PartWrites::setChats(*workspace,
                         {chatRecord(QStringLiteral("c1")), chatRecord(QStringLiteral("c2"))});
    workspace->openChat().select(QStringLiteral("c1"));
    receive(
        event(QStringLiteral("chat.deleted"), {{QStringLiteral("chatId"), QStringLiteral("c1")}}));
    ASSERT_EQ(workspace->chatList().chats().size(), 1);
    EXPECT_EQ(workspace->chatList().chats().first().id(), QStringLiteral("c2"));
    EXPECT_FALSE(workspace->openChat().selected().has_value());
}

// Each event restarts the one pending list reload. They arrive at 0, 100 and 200 ms, so the reload
// is due at 200 + 350 = 550 ms, and the loop leaves the clock at 300 ms.
TEST_F(LiveFeedEventsTest, ListEventsRefreshTheListsOnceAfterAQuietSpell)
{
    for (const char* type : {"projects.changed", "models.changed", "voda.workspace.updated"}) {
        receive(event(QString::fromLatin1(type)));
        clock.advance(100ms);
    }
    // Pending delays are reported as they were asked for, not as what remains: 100 ms of this one
    // have already passed, yet it still reads 350 ms.
    EXPECT_EQ(scheduled(), QList<std::chrono::milliseconds>{350ms});
    // Goes to 549 ms, one short of the deadline. A reload counted from the first event would have
    // been due at 350 ms and would show up here.
    clock.advance(249ms);
    EXPECT_TRUE(vudi.requestsTo("/api/chats").isEmpty());
    clock.advance(1ms);
    // The clock is manual but the request travels through the real event loop, so its arrival has
    // to be waited for.
    EXPECT_TRUE(waitUntil([&] { return vudi.requestsTo("/api/chats").size() == 1; }));
}

struct DeviceUpdate
{
    const char* name;
    QString device;
    // Undefined stands for a frame without the member; other values are sent as they are, whatever
    // their JSON type.
    QJsonValue online;
    // What d1 must show afterwards, even in the row whose frame names another device.
    bool expectedOnline;
};

void PrintTo(const DeviceUpdate& row, std::ostream* out)
{
    *out << row.name;
}

class LiveFeedDeviceTest : public LiveFeedEventsTest,
                           public testing::WithParamInterface<DeviceUpdate>
{};

TEST_P(LiveFeedDeviceTest, ADeviceNotSaidToBeOnlineIsMarkedOfflineAndTheListsReload)
{
    const DeviceUpdate& row = GetParam();
    // A bystander that must come through each update unchanged.
    const Record other(QJsonObject{{QStringLiteral("id"), QStringLiteral("d2")},
                                   {QStringLiteral("online"), true}});
    PartWrites::setDevices(*workspace,
                           {Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                                               {QStringLiteral("online"), true},
                                               {QStringLiteral("name"), QStringLiteral("Desk")}}),
                            other});
    QJsonObject members{{QStringLiteral("deviceId"), row.device}};
    if (!row.online.isUndefined())
        members.insert(QStringLiteral("online"), row.online);
    receive(event(QStringLiteral("voda.device.updated"), members));

    ASSERT_EQ(workspace->chatList().devices().size(), 2);
    const Record desk = workspace->chatList().devices().first();
    // Compared as a JSON value, so a stored string "true" would not pass for the boolean.
    EXPECT_EQ(desk.fields().value(QStringLiteral("online")), QJsonValue(row.expectedOnline));
    // The name is not in the frame; it survives because the update changes the listed device
    // instead of replacing it.
    EXPECT_EQ(desk.text(QStringLiteral("name")), QStringLiteral("Desk"));
    EXPECT_EQ(workspace->chatList().devices().last(), other);
    // The list reload is scheduled for an unknown device too, and no chat reload joins it.
    EXPECT_EQ(scheduled(), QList<std::chrono::milliseconds>{350ms});
}

// Anything but a boolean true counts as offline: a missing member and the string "true" both turn
// d1 from online to offline. The frame for d9 matches no listed device, so d1 stays online.
INSTANTIATE_TEST_SUITE_P(
    Devices, LiveFeedDeviceTest,
    testing::Values(
        DeviceUpdate{"offline", QStringLiteral("d1"), false, false},
        DeviceUpdate{"online", QStringLiteral("d1"), true, true},
        DeviceUpdate{"online_missing", QStringLiteral("d1"), QJsonValue::Undefined, false},
        DeviceUpdate{"online_not_a_boolean", QStringLiteral("d1"), QStringLiteral("true"), false},
        DeviceUpdate{"unknown_device", QStringLiteral("d9"), false, true}),
    [](const testing::TestParamInfo<DeviceUpdate>& info) { return std::string(info.param.name); });

// The frames build on each other: c1 starts at controller revision 3, the second frame raises it
// to 4, and the third carries 2 and is refused. Their order therefore matters.
TEST_F(LiveFeedEventsTest, SessionAndQueueUpdatesMergeOnlyTheControlMembersTheyCarry)
{
    // Collects the chat passed at each resume call, so the list's size counts the calls.
    QList<std::optional<QString>> resumed;
    workspace->setResumeVoda([&](std::optional<QString> chat) { resumed.append(chat); });
    PartWrites::setChats(
        *workspace, {Record(vodaChat(QStringLiteral("c1"))), chatRecord(QStringLiteral("c2"))});

    // The queue is a control member and is merged; deviceId is not, so "elsewhere" must not
    // replace d1.
    receive(event(QStringLiteral("voda.queue.updated"),
                  {{QStringLiteral("chatId"), QStringLiteral("c1")},
                   {QStringLiteral("queue"), QJsonArray{QStringLiteral("q1")}},
                   {QStringLiteral("deviceId"), QStringLiteral("elsewhere")}}));
    Record execution = listed(QStringLiteral("c1")).execution();
    EXPECT_EQ(execution.fields().value(QStringLiteral("queue")), QJsonArray{QStringLiteral("q1")});
    EXPECT_EQ(execution.text(QStringLiteral("deviceId")), QStringLiteral("d1"));
    // The frame carried no revision or connection, so both keep the values from vodaChat().
    EXPECT_EQ(execution.number(QStringLiteral("controllerRevision")), 3);
    EXPECT_EQ(execution.text(QStringLiteral("connection")), QStringLiteral("online"));
    EXPECT_EQ(resumed, QList<std::optional<QString>>{QStringLiteral("c1")});

    const QJsonObject controller{{QStringLiteral("kind"), QStringLiteral("macos")},
                                 {QStringLiteral("id"), QStringLiteral("other")}};
    // Revision 4 is newer than the listed 3, so the members that come with it are taken over.
    receive(event(QStringLiteral("voda.session.updated"),
                  {{QStringLiteral("chatId"), QStringLiteral("c1")},
                   {QStringLiteral("controller"), controller},
                   {QStringLiteral("controllerRevision"), 4},
                   {QStringLiteral("connection"), QStringLiteral("offline")},
                   {QStringLiteral("stopUnconfirmed"), true}}));
    execution = listed(QStringLiteral("c1")).execution();
    EXPECT_EQ(execution.object(QStringLiteral("controller")).fields(), controller);
    EXPECT_EQ(execution.number(QStringLiteral("controllerRevision")), 4);
    EXPECT_EQ(execution.text(QStringLiteral("connection")), QStringLiteral("offline"));
    EXPECT_TRUE(execution.flag(QStringLiteral("stopUnconfirmed")));
    // Left from the queue frame before: a session update without a queue does not clear it.
    EXPECT_EQ(execution.fields().value(QStringLiteral("queue")), QJsonArray{QStringLiteral("q1")});
    // The execution's own kind, which must not be mixed up with the "macos" kind inside the
    // controller.
    EXPECT_EQ(execution.text(QStringLiteral("kind")), QStringLiteral("device"));
    EXPECT_EQ(resumed.size(), 2);

    // An older controller revision than the listed one changes nothing, but still resumes.
    receive(event(QStringLiteral("voda.session.updated"),
                  {{QStringLiteral("chatId"), QStringLiteral("c1")},
                   {QStringLiteral("controllerRevision"), 2},
                   {QStringLiteral("connection"), QStringLiteral("online")}}));
    EXPECT_EQ(listed(QStringLiteral("c1")).execution().number(QStringLiteral("controllerRevision")),
              4);

    // Kept to show that an update for the unlisted c9 adds nothing, unlike a chat.updated frame,
    // which does add its chat.
    const QList<Record> before = workspace->chatList().chats();
    receive(event(QStringLiteral("voda.session.updated"),
                  {{QStringLiteral("chatId"), QStringLiteral("c9")},
                   {QStringLiteral("controllerRevision"), 9}}));
    EXPECT_EQ(workspace->chatList().chats(), before);
    // The third call came from the outdated revision; the frame for c9 made none.
    EXPECT_EQ(resumed.size(), 3);
}

struct ErrorLine
{
    const char* name;
    QJsonObject frame;
    // nullopt means the frame must leave the error line unset.
    std::optional<QString> expected;
};

void PrintTo(const ErrorLine& row, std::ostream* out)
{
    *out << row.name;
}

class LiveFeedErrorTest : public LiveFeedEventsTest, public testing::WithParamInterface<ErrorLine>
{};

TEST_P(LiveFeedErrorTest, ErrorsAndErrorToastsReachTheErrorLineAsTheyCame)
{
    receive(GetParam().frame);
    EXPECT_EQ(workspace->alerts().error(), GetParam().expected);
}

// The fallback for an error without usable text, compared word for word with what the application
// sets.
const QString rejected = QStringLiteral("The server rejected this action.");
// Holds tags, an entity and a quoted attribute, so stripping, escaping or decoding the text on its
// way would make the comparison fail.
const QString markup = QStringLiteral("<b>Quota</b> &amp; <a href=\"x\">limits</a>");

// A missing and an empty message both give the fallback. A toast counts as an error only with the
// level "error"; with "info", without a level, or under an unknown type the same message is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Frames, LiveFeedErrorTest,
    testing::Values(
        ErrorLine{"error", event(QStringLiteral("error"), {{QStringLiteral("message"), markup}}),
                  markup},
        ErrorLine{"error_without_message", event(QStringLiteral("error")), rejected},
        ErrorLine{"error_with_empty_message",
                  event(QStringLiteral("error"), {{QStringLiteral("message"), QString()}}),
                  rejected},
        ErrorLine{
            "error_toast",
            event(QStringLiteral("toast"), {{QStringLiteral("level"), QStringLiteral("error")},
                                            {QStringLiteral("message"), markup}}),
            markup},
        ErrorLine{
            "error_toast_without_message",
            event(QStringLiteral("toast"), {{QStringLiteral("level"), QStringLiteral("error")}}),
            rejected},
        ErrorLine{"info_toast",
                  event(QStringLiteral("toast"), {{QStringLiteral("level"), QStringLiteral("info")},
                                                  {QStringLiteral("message"), markup}}),
                  std::nullopt},
        ErrorLine{"toast_without_level",
                  event(QStringLiteral("toast"), {{QStringLiteral("message"), markup}}),
                  std::nullopt},
        ErrorLine{"unknown_type",
                  event(QStringLiteral("mystery"), {{QStringLiteral("message"), markup}}),
                  std::nullopt}),
    [](const testing::TestParamInfo<ErrorLine>& info) { return std::string(info.param.name); });

// Three frames must be dropped first: one for c1 before it is open, one for c2, and one that names
// no chat. Then c1 starts and ends a run while open.
TEST_F(LiveFeedEventsTest, RunFramesReachOnlyTheOpenChatsTranscript)
{
    const QJsonObject working{{QStringLiteral("running"), true},
                              {QStringLiteral("phase"), QStringLiteral("Thinking")}};
    // With nullopt the chatId member is left out altogether, not sent as null.
    const auto runState = [&](const std::optional<QString>& chat, const QJsonObject& run) {
        QJsonObject frame = event(QStringLiteral("run.state"), {{QStringLiteral("run"), run}});
        if (chat)
            frame.insert(QStringLiteral("chatId"), *chat);
        return frame;
    };

    // Counting starts before the selection, so the zero below also shows that selecting a chat
    // does not announce Newest.
    const auto scrolls = announcements(workspace->openChat(), OpenChat::Newest);
    receive(runState(QStringLiteral("c1"), working));
    workspace->openChat().select(QStringLiteral("c1"));
    receive(runState(QStringLiteral("c2"), working));
    receive(runState(std::nullopt, working));
    // The frame for c1 that came before the selection is not kept and replayed once c1 is opened.
    EXPECT_EQ(workspace->openChat().frameCount(), 0);
    EXPECT_EQ(*scrolls, 0);
    EXPECT_FALSE(workspace->openChat().timeline().running());

    receive(runState(QStringLiteral("c1"), working));
    EXPECT_EQ(workspace->openChat().frameCount(), 1);
    EXPECT_EQ(*scrolls, 1);
    EXPECT_TRUE(workspace->openChat().timeline().running());
    EXPECT_EQ(workspace->openChat().timeline().activity(), QStringLiteral("Thinking"));
    // Still running: nothing to reload.
    EXPECT_TRUE(scheduled().isEmpty());

    // The end of the run, unlike its start, schedules the 200 ms reload of the chat, which is then
    // fetched by its id.
    receive(runState(QStringLiteral("c1"), QJsonObject{{QStringLiteral("running"), false}}));
    EXPECT_EQ(workspace->openChat().frameCount(), 2);
    EXPECT_FALSE(workspace->openChat().timeline().running());
    EXPECT_EQ(scheduled(), QList<std::chrono::milliseconds>{200ms});
    clock.advance(200ms);
    EXPECT_TRUE(waitUntil([&] { return vudi.requestsTo("/api/chats/c1").size() == 1; }));
}

TEST_F(LiveFeedEventsTest, OtherRunFramesOfTheOpenChatAreCountedAndApplied)
{
    workspace->openChat().select(QStringLiteral("c1"));
    const QJsonObject question{{QStringLiteral("id"), QStringLiteral("u1")}};
    // The order is relied on below: the request is third, and the fourth frame resolves the same
    // question, u1.
    const QList<QJsonObject> frames{
        event(QStringLiteral("run.snapshot"),
              {{QStringLiteral("run"), QJsonObject{{QStringLiteral("running"), true}}}}),
        event(QStringLiteral("pi"), {{QStringLiteral("event"), QJsonObject{}}}),
        event(QStringLiteral("ui.request"), {{QStringLiteral("request"), question}}),
        event(QStringLiteral("ui.resolved"), {{QStringLiteral("id"), QStringLiteral("u1")}})};
    const auto scrolls = announcements(workspace->openChat(), OpenChat::Newest);
    qint64 count = 0;
    // Copied on purpose, as the chat id is added to each frame before it is sent.
    for (QJsonObject frame : frames) {
        frame.insert(QStringLiteral("chatId"), QStringLiteral("c1"));
        receive(frame);
        ++count;
        EXPECT_EQ(workspace->openChat().frameCount(), count);
        EXPECT_EQ(*scrolls, count);
        // Looked at between request and resolution, while u1 is still open.
        if (count == 3) {
            EXPECT_EQ(workspace->openChat().timeline().questions().size(), 1);
        }
    }
    // None of the four frames ends a run, so no reload is due.
    EXPECT_TRUE(scheduled().isEmpty());
}

// The change in c2 schedules nothing, and two changes in c1 share a single pending reload of 200
// ms instead of queueing two.
TEST_F(LiveFeedEventsTest, AHistoryChangeReloadsOnlyTheOpenChat)
{
    workspace->openChat().select(QStringLiteral("c1"));
    receive(event(QStringLiteral("history.changed"),
                  {{QStringLiteral("chatId"), QStringLiteral("c2")}}));
    EXPECT_TRUE(scheduled().isEmpty());
    receive(event(QStringLiteral("history.changed"),
                  {{QStringLiteral("chatId"), QStringLiteral("c1")}}));
    receive(event(QStringLiteral("history.changed"),
                  {{QStringLiteral("chatId"), QStringLiteral("c1")}}));
    EXPECT_EQ(scheduled(), QList<std::chrono::milliseconds>{200ms});
}

struct CommandUpdate
{
    const char* name;
    QString chat;
    QJsonObject command;
    // The whole status text afterwards; "Sending" means the update left it alone.
    QString expected;
};

void PrintTo(const CommandUpdate& row, std::ostream* out)
{
    *out << row.name;
}

class LiveFeedCommandTest : public LiveFeedEventsTest,
                            public testing::WithParamInterface<CommandUpdate>
{};

TEST_P(LiveFeedCommandTest, AFailedCommandOfTheOpenChatSetsTheStatus)
{
    workspace->openChat().select(QStringLiteral("c1"));
    // Set after the selection, as a known starting text that tells an untouched status from a
    // replaced one.
    PartWrites::setStatus(*workspace, QStringLiteral("Sending"));
    receive(event(QStringLiteral("command.updated"),
                  {{QStringLiteral("chatId"), GetParam().chat},
                   {QStringLiteral("command"), GetParam().command}}));
    EXPECT_EQ(workspace->openChat().status(), GetParam().expected);
}

// Must match the application's text exactly, as the status is compared as a whole.
const QString failedDefault =
    QStringLiteral("Message failed. Check this conversation before retrying.");
const QString stateKey = QStringLiteral("state");
const QString messageKey = QStringLiteral("message");

// Both failed and rejected replace the status, with the message as it came or with the default
// text. A delivered command leaves it alone even though it carries a message, and so does a
// failure in c2, which is not the open chat.
INSTANTIATE_TEST_SUITE_P(
    Commands, LiveFeedCommandTest,
    testing::Values(
        CommandUpdate{"failed", QStringLiteral("c1"),
                      QJsonObject{{stateKey, QStringLiteral("failed")}, {messageKey, markup}},
                      markup},
        CommandUpdate{"rejected_without_message", QStringLiteral("c1"),
                      QJsonObject{{stateKey, QStringLiteral("rejected")}}, failedDefault},
        CommandUpdate{"delivered", QStringLiteral("c1"),
                      QJsonObject{{stateKey, QStringLiteral("delivered")}, {messageKey, markup}},
                      QStringLiteral("Sending")},
        CommandUpdate{"failed_in_another_chat", QStringLiteral("c2"),
                      QJsonObject{{stateKey, QStringLiteral("failed")}},
                      QStringLiteral("Sending")}),
    [](const testing::TestParamInfo<CommandUpdate>& info) { return std::string(info.param.name); });

} // namespace
