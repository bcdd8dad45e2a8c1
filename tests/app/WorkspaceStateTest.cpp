/*
 * Drives a workspace through its parts (open chat, chat list, drafts, delivery, alerts) and checks
 * what each change leaves behind and when listeners hear of it. State is planted through the parts
 * or with PartWrites, then one public call is made and the outcome is read from the part, from
 * announcement counters or from the fake server's request log. Delayed work runs on a manual
 * clock, so a timer fires only when a test advances it. Several listeners look at the state from
 * inside the signal, which makes the order of mutation and announcement part of what is checked. A
 * table-driven suite covers how reported errors are sorted.
 */
#include "tests/app/WorkspaceFixture.h"

#include "client/api/TransportError.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"

#include <ostream>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

using WorkspaceStateTest = WorkspaceFixture;

// Uses the entry as both the entry id and the message text, so one call yields a page with a
// single user message. A timeline given this page has a history of size 1.
Record pageWith(const QString& entry)
{
    const QJsonObject message{
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                {QStringLiteral("text"), entry}}}}};
    return Record(QJsonObject{{QStringLiteral("messages"),
                               QJsonArray{QJsonObject{{QStringLiteral("entryId"), entry},
                                                      {QStringLiteral("message"), message}}}}});
}

// Selection is compared with the current value first: an equal one must leave timeline, status and
// the pending reload untouched, while a different one resets all three.
TEST_F(WorkspaceStateTest, ReselectingTheOpenChatKeepsItsStateAndAnotherChatResetsIt)
{
    workspace->openChat().select(QStringLiteral("a"));
    PartWrites::setTimeline(*workspace, [] {
        Transcript timeline;
        timeline.page(pageWith(QStringLiteral("e1")), false, true);
        return timeline;
    }());
    PartWrites::setStatus(*workspace, QStringLiteral("Working"));
    // Queues a reload 200 ms ahead on the manual clock. Nothing is sent yet, so the pending delay
    // itself shows whether a later selection kept or cancelled it.
    workspace->openChat().reconcile(QStringLiteral("a"));
    // Counting starts after the first selection of "a", so the expected 0 covers just the
    // reselection and the expected 1 just the move to "b".
    const auto selections = announcements(workspace->openChat(), OpenChat::Selected);

    workspace->openChat().select(QStringLiteral("a"));
    EXPECT_EQ(*selections, 0);
    EXPECT_EQ(workspace->openChat().timeline().history().size(), 1);
    EXPECT_EQ(workspace->openChat().status(), QStringLiteral("Working"));
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{200ms});

    workspace->openChat().select(QStringLiteral("b"));
    EXPECT_EQ(*selections, 1);
    EXPECT_TRUE(workspace->openChat().timeline().history().isEmpty());
    EXPECT_TRUE(workspace->openChat().status().isEmpty());
    EXPECT_TRUE(clock.pendingDelays().isEmpty()) << "the pending reload is cancelled";
    // One second is well past the 200 ms delay, so a reload that had survived the switch would
    // show up as a request here.
    clock.advance(1s);
    EXPECT_TRUE(vudi.requests().isEmpty());

    // Having no chat open is a selection too. The first call leaves "b", and the repeat is equal
    // to the current value, so the status written in between must survive it.
    workspace->openChat().select(std::nullopt);
    PartWrites::setStatus(*workspace, QStringLiteral("Idle"));
    workspace->openChat().select(std::nullopt);
    EXPECT_EQ(workspace->openChat().status(), QStringLiteral("Idle"));
}

// A listener may read the part or call back into it from within the signal, so every field has to
// be in place before the announcement goes out.
TEST_F(WorkspaceStateTest, ListenersHearOfAChangeOnceTheStateIsWhole)
{
    workspace->openChat().select(QStringLiteral("a"));
    PartWrites::setStatus(*workspace, QStringLiteral("Working"));
    PartWrites::setTimeline(*workspace, [] {
        Transcript timeline;
        timeline.page(pageWith(QStringLiteral("e1")), false, true);
        return timeline;
    }());
    // What the main window does on a new selection: it starts the chat's load at once.
    bool whole = false;
    // The workspace is the context object, so the connection ends with it. The lambda holds
    // references to locals and must not be triggered after this test body returns.
    QObject::connect(&workspace->openChat(), &OpenChat::changed, workspace.get(),
                     [&](OpenChat::Changes changes) {
                         if (!(changes & OpenChat::Selected))
                             return;
                         // Read during the signal, not after select() returns. Announcing before
                         // the reset would still show entry "e1" and "Working" here and leave the
                         // flag false.
                         whole = workspace->openChat().timeline().history().isEmpty() &&
                                 workspace->openChat().status().isEmpty();
                         // Starts new delayed work while select() is still on the stack. If
                         // select() cancelled the old reload after announcing, it would take this
                         // one down with it and no 200 ms delay would remain.
                         workspace->openChat().reconcile(*workspace->openChat().selected());
                     });
    workspace->openChat().select(QStringLiteral("b"));
    EXPECT_TRUE(whole);
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{200ms})
        << "the load started by the listener runs";

    // The drafts are due for saving by the time anyone hears that they changed.
    auto log = std::make_shared<SaverLog>();
    workspace->drafts().setSaver(saverFor(log));
    workspace->drafts().keep(true);
    // Drops whatever attaching and enabling the saver recorded, so the single call expected below
    // can come only from the typed draft.
    log->calls.clear();
    QObject::connect(&workspace->drafts(), &Drafts::changed, workspace.get(),
                     [&](Drafts::Changes changed) {
                         // A flush writes just what is already due. Were the save marked due after
                         // the signal, this would find nothing to write and the log would stay
                         // empty.
                         if (changed & Drafts::Entries)
                             workspace->drafts().flush();
                     });
    type(QStringLiteral("a"), QStringLiteral("draft"));
    // Stops the test on a wrong count, because first() on the next line needs a non-empty list.
    ASSERT_EQ(log->calls.size(), 1);
    EXPECT_EQ(log->calls.first()->entries().value(QStringLiteral("a")).text,
              QStringLiteral("draft"));
}

// Three operations that touch several fields at once: a merge that ends a check, an accepted send
// that empties the composer, and a removal that spans the parts. Each listener samples the other
// fields at the moment of the signal.
TEST_F(WorkspaceStateTest, RemovalsAndAcceptedSendsAnnounceTheirWholeState)
{
    const QString a = QStringLiteral("a");
    PartWrites::setChats(*workspace, {chatRecord(a, 1)});
    PartWrites::setChecks(*workspace, {{a, QUuid::createUuid()}});
    bool merged = false;
    QObject::connect(&workspace->chatList(), &ChatList::changed, workspace.get(),
                     [&](ChatList::Changes changes) {
                         // When the end of the check is announced, the chat must already carry the
                         // title from the update. The result of find() is dereferenced, so the
                         // chat has to stay in the list throughout.
                         if (changes & ChatList::Checks)
                             merged = workspace->chatList().find(a)->title() == QStringLiteral("T");
                     });
    workspace->chatList().update(chatRecord(a, 2, QStringLiteral("T")));
    EXPECT_TRUE(merged) << "the confirmation ends together with the merge";

    type(a, QStringLiteral("sent"));
    // Taken before accepted() runs, since the entry that holds the key is gone afterwards.
    const QString key = workspace->drafts().entries().value(a).key;
    bool fresh = false;
    QObject::connect(&workspace->drafts(), &Drafts::changed, workspace.get(),
                     [&](Drafts::Changes changes) {
                         // A changed epoch calls for a new composer. One built during this signal
                         // reads the drafts at once, so the sent text has to be removed first.
                         if (changes & Drafts::ComposerEpoch)
                             fresh = !workspace->drafts().entries().contains(a);
                     });
    workspace->drafts().accepted(a, key, std::nullopt);
    EXPECT_TRUE(fresh) << "the new composer never sees the sent prompt";

    // Plants something in each place that remove() has to clear: a draft, a waiting key and an
    // outbox entry under the same key "k1".
    type(a, QStringLiteral("unsent"));
    PartWrites::setWaiting(*workspace, {{a, QStringLiteral("k1")}});
    Outbox outbox;
    outbox.body(a, QStringLiteral("k1"), [] { return QJsonObject(); });
    PartWrites::setOutbox(*workspace, outbox);
    bool outboxGone = false;
    QObject::connect(&workspace->delivery(), &Delivery::changed, workspace.get(),
                     [&](Delivery::Changes changes) {
                         // The waiting list and the outbox describe the same send, so the outbox
                         // entry must be gone by the time the waiting change is announced.
                         if (changes & Delivery::Waiting)
                             outboxGone = !workspace->delivery().outbox().pending().contains(a);
                     });
    bool goneEverywhere = false;
    // chatRemoved is the closing signal: chat list, drafts and delivery have to be cleared before
    // it, so a listener can't find the chat in one part after losing it in another.
    QObject::connect(workspace.get(), &Workspace::chatRemoved, workspace.get(), [&] {
        goneEverywhere = !workspace->chatList().find(a) &&
                         !workspace->drafts().entries().contains(a) &&
                         workspace->delivery().waiting().isEmpty();
    });
    workspace->remove(a);
    EXPECT_TRUE(outboxGone);
    EXPECT_TRUE(goneEverywhere);
}

// Each value is written twice. Status and error compare old and new, so the second write is silent
// and the count is 1; the chat list announces without comparing, so two empty lists count as 2.
TEST_F(WorkspaceStateTest, EqualWritesAnnounceNothingButListsAlwaysDo)
{
    const auto status = announcements(workspace->openChat(), OpenChat::Status);
    const auto error = announcements(workspace->alerts(), Alerts::Error);
    const auto chats = announcements(workspace->chatList(), ChatList::Chats);

    PartWrites::setStatus(*workspace, QStringLiteral("Working"));
    PartWrites::setStatus(*workspace, QStringLiteral("Working"));
    workspace->alerts().showError(QStringLiteral("Broken."));
    workspace->alerts().showError(QStringLiteral("Broken."));
    PartWrites::setChats(*workspace, {});
    PartWrites::setChats(*workspace, {});

    EXPECT_EQ(*status, 1);
    EXPECT_EQ(*error, 1);
    EXPECT_EQ(*chats, 2);
}

TEST_F(WorkspaceStateTest, InitialValues)
{
    EXPECT_TRUE(workspace->chatList().loading());
    EXPECT_EQ(workspace->chatList().filter(), QStringLiteral("All"));
    EXPECT_FALSE(workspace->openChat().generation().isNull());
    EXPECT_FALSE(workspace->chatList().reloadID().isNull());
    // The two ids are drawn separately, so one can't be mistaken for the other.
    EXPECT_NE(workspace->openChat().generation(), workspace->chatList().reloadID());
    EXPECT_TRUE(workspace->openChat().link().online());
    EXPECT_FALSE(workspace->alerts().liveAlerts()) << "a first sign-in on a server has alerts off";
    EXPECT_TRUE(workspace->signedIn());
}

TEST_F(WorkspaceStateTest, AlertSwitchIsKeptPerServerAndAccount)
{
    // The key joins the server origin and the account id with a dot. For an account record without
    // an id the last piece is empty and the key ends in the dot.
    const QString key = QStringLiteral("alerts.") + vudi.originText() + QStringLiteral(".u1");
    EXPECT_EQ(workspace->alertKey(), key);
    EXPECT_EQ(makeWorkspace(Record())->alertKey(),
              QStringLiteral("alerts.") + vudi.originText() + QLatin1Char('.'));

    // A banner is up before the switch is touched, to tell the two directions apart: turning
    // alerts on keeps it, turning them off clears both the notice and its chat.
    workspace->alerts().showNotice(QStringLiteral("a"), ChatNotice::complete);
    workspace->alerts().configure(true);
    EXPECT_TRUE(workspace->alerts().liveAlerts());
    EXPECT_EQ(preferences.value(key), QVariant(true));
    EXPECT_TRUE(workspace->alerts().notice()) << "switching on leaves a banner alone";
    // A second workspace for the same account starts with alerts on, which shows that the value is
    // read back from the preferences and not just held in memory.
    EXPECT_TRUE(makeWorkspace(workspace->account())->alerts().liveAlerts());

    workspace->alerts().configure(false);
    EXPECT_EQ(preferences.value(key), QVariant(false));
    EXPECT_FALSE(workspace->alerts().notice());
    EXPECT_FALSE(workspace->alerts().noticeChat());
}

// One error handed to report() and its expected outcome: silence, expiry of the session, or a new
// error line.
struct ReportRow
{
    // Also becomes the last part of the test's name, so it has to be unique in the table and made
    // of letters and digits.
    const char* name;
    std::function<std::exception_ptr()> error;
    bool taskCancelled;
    // Empty means that the error line already on screen must stay as it was.
    std::optional<QString> shown;
    bool expires;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const ReportRow& row, std::ostream* out)
{
    *out << row.name;
}

class WorkspaceReportTest : public WorkspaceFixture, public testing::WithParamInterface<ReportRow>
{};

TEST_P(WorkspaceReportTest, DecidesBetweenSilenceExpiryAndTheErrorLine)
{
    const ReportRow& row = GetParam();
    int expiries = 0;
    workspace->setOnExpiry([&] { ++expiries; });
    // Seeds a visible error, so that leaving the line alone can be told from clearing it.
    workspace->alerts().showError(QStringLiteral("Earlier."));
    Cancellation task;
    if (row.taskCancelled)
        task.cancel();

    workspace->alerts().report(row.error(), task);

    EXPECT_EQ(workspace->alerts().error(), row.shown.value_or(QStringLiteral("Earlier.")));
    EXPECT_EQ(expiries, row.expires ? 1 : 0);
}

// Keeps the concrete type E, so the exception is stored unsliced and handlers can tell the classes
// apart. The error is captured by value and outlives the temporary it was made from.
template <typename E> std::function<std::exception_ptr()> raising(E error)
{
    return [error] {
        return std::make_exception_ptr(error);
    };
}

// Status 401 expires the session without a message, while 403 is shown like any other failure.
// Cancellation wins over content: a 500 reported for a cancelled task stays silent although the
// same kind of error would otherwise be displayed.
INSTANTIATE_TEST_SUITE_P(
    Errors, WorkspaceReportTest,
    testing::Values(ReportRow{"Cancelled", raising(Cancelled()), false, std::nullopt, false},
                    ReportRow{"AbortedRequest",
                              raising(TransportError(QStringLiteral("Operation canceled"),
                                                     QNetworkReply::OperationCanceledError)),
                              false, std::nullopt, false},
                    ReportRow{"CancelledTask",
                              raising(VudiError(QStringLiteral("Server broke."), 500)), true,
                              std::nullopt, false},
                    ReportRow{"Expired", raising(VudiError(QStringLiteral("Sign in."), 401)), false,
                              std::nullopt, true},
                    ReportRow{"Forbidden", raising(VudiError(QStringLiteral("Not yours."), 403)),
                              false, QStringLiteral("Not yours."), false},
                    ReportRow{"NoConnection",
                              raising(TransportError(QStringLiteral("Connection refused"),
                                                     QNetworkReply::ConnectionRefusedError)),
                              false, QStringLiteral("Connection refused"), false},
                    ReportRow{"Other", raising(std::runtime_error("Disk full.")), false,
                              QStringLiteral("Disk full."), false}),
    [](const testing::TestParamInfo<ReportRow>& info) { return std::string(info.param.name); });

// Retiring has to stop timers without running them and empty the session's data, yet keep the
// selection and the error line.
TEST_F(WorkspaceStateTest, RetireStopsPendingWorkAndDropsTheSessionState)
{
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    PartWrites::setChats(*workspace, {chatRecord(QStringLiteral("a"))});
    workspace->openChat().select(QStringLiteral("a"));
    PartWrites::setWaiting(*workspace, {{QStringLiteral("a"), QStringLiteral("k1")}});
    PartWrites::setConnected(*workspace, true);
    workspace->alerts().showError(QStringLiteral("Shown."));
    Outbox outbox;
    outbox.body(QStringLiteral("a"), QStringLiteral("k1"), [] { return QJsonObject(); });
    PartWrites::setOutbox(*workspace, outbox);
    // From here three kinds of work are waiting: the open chat's reload, the chat list's reaction
    // to an index change, and the save of a typed draft.
    workspace->openChat().reconcile(QStringLiteral("a"));
    workspace->chatList().indexChanged();
    type(QStringLiteral("a"), QStringLiteral("unsent"));

    workspace->retire();
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    clock.advance(5s);

    EXPECT_TRUE(log->calls.isEmpty()) << "the stored snapshot is neither written nor deleted";
    EXPECT_TRUE(vudi.requests().isEmpty()) << "no reload fires";
    EXPECT_FALSE(workspace->drafts().keepsText());
    EXPECT_FALSE(workspace->drafts().storesDrafts());
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
    EXPECT_TRUE(workspace->chatList().chats().isEmpty());
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    EXPECT_FALSE(workspace->openChat().connected());
    EXPECT_EQ(workspace->openChat().selected(), QStringLiteral("a"));
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("Shown."));

    // Typing after retirement must not schedule a save either, or text could reach storage once
    // the session is over.
    type(QStringLiteral("a"), QStringLiteral("after"));
    clock.advance(5s);
    EXPECT_TRUE(log->calls.isEmpty());
}

} // namespace
