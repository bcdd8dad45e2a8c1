/*
 * Drives AlertLedger, which compares successive snapshots of chats and Inbox items and returns
 * local alerts for what is new. The tests call review() with advancing times, then check both the
 * alerts and the remembered chats, inbox, checked and asked values. Call order matters: the first
 * review only records a baseline, so many tests begin with started(). An absent Inbox or list of
 * silenced agents means unknown, which is not the same as empty. The last tests cover the JSON
 * form and its storage in preferences.
 */
#include "client/stores/AlertLedger.h"
#include "client/api/Record.h"
#include "tests/support/MemoryPreferences.h"

#include <QJsonDocument>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Account "A" is what a chat's creatorId is measured against: a chat created by "B" raises no
// alert.
const SignIn owner{QStringLiteral("https://vudi.example"), QStringLiteral("A"),
                   QStringLiteral("C-1")};
const QString needsYou = QStringLiteral("A conversation needs your input.");
const QString replied = QStringLiteral("A reply is ready.");
const QString failed = QStringLiteral("A conversation stopped with an error.");

Record record(const char* json)
{
    return Record(QJsonDocument::fromJson(QByteArray(json)).object());
}

// Only the minute varies, so at(10) is 2025-03-01T12:10:00Z. The createdAt texts below are chosen
// around these times.
QDateTime at(int minute)
{
    return QDateTime(QDate(2025, 3, 1), QTime(12, minute), Qt::UTC);
}

QSet<QString> keys(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* key : list)
        set.insert(QString::fromUtf8(key));
    return set;
}

// The last value is the chat's id; an alert that belongs to no chat has std::nullopt there.
LocalAlert chatAlert(const char* id, const char* title, const QString& body)
{
    return LocalAlert{QStringLiteral("chat-") + QLatin1String(id), QString::fromUtf8(title), body,
                      QString::fromUtf8(id)};
}

// A ledger past its first review, with nothing seen yet.
AlertLedger started()
{
    AlertLedger ledger(owner);
    // Passes an empty Inbox rather than an absent one, so the ledger holds a known, empty set of
    // keys. That is why its JSON later has an empty inbox array instead of no inbox entry.
    ledger.review({}, QList<Record>{}, QSet<QString>{}, at(0));
    return ledger;
}

// A silenced list that is known and empty. Passing std::nullopt instead would hold back chats of
// agents not seen before.
const QSet<QString> nobody;

TEST(AlertLedgerReview, FirstReviewOnlyTakesStock)
{
    AlertLedger ledger(owner);
    EXPECT_THAT(
        ledger.review({record(R"({"id":"c1","status":"needs_input"})"),
                       record(R"({"id":"c2","status":"error"})"),
                       record(R"({"id":"c3","status":"idle","unread":true,"lastMessageAt":"t1"})"),
                       record(R"({"id":"c4","status":"running"})")},
                      QList<Record>{record(R"({"key":"k1","kind":"approval"})")}, nobody, at(1)),
        IsEmpty());
    // A chat is remembered as its id plus its state: the status when it waits or failed, the
    // message time when a reply is unread. The running chat c4 has nothing to report and leaves no
    // entry.
    EXPECT_EQ(ledger.chats(), keys({"c1:needs_input", "c2:error", "c3:t1"}));
    EXPECT_EQ(ledger.inbox(), keys({"k1"}));
    EXPECT_EQ(ledger.checked(), at(1));
    // Although c1 waits for input, no alert went out for it, so no time is noted.
    EXPECT_EQ(ledger.asked(), (QHash<QString, QDateTime>{}));
}

TEST(AlertLedgerReview, ReportsEachNewChatStateOnce)
{
    AlertLedger ledger = started();
    // The rows also walk through the fallbacks. An alert's title is the chat's title, then its
    // last message, then "New chat"; c3 has no lastMessageAt, so updatedAt takes its place. A chat
    // that is read or queued gives nothing.
    const QList<Record> chats{
        record(R"({"id":"c1","status":"needs_input","title":"Plan"})"),
        record(R"({"id":"c2","status":"error","lastMessage":"Last words"})"),
        record(R"({"id":"c3","status":"idle","unread":true,"updatedAt":"u1"})"),
        record(R"({"id":"c4","status":"idle","unread":false})"),
        record(R"({"id":"c5","status":"queued"})")};
    EXPECT_THAT(ledger.review(chats, std::nullopt, nobody, at(1)),
                ElementsAre(chatAlert("c1", "Plan", needsYou),
                            chatAlert("c2", "Last words", failed),
                            chatAlert("c3", "New chat", replied)));
    // The same snapshot again stays silent because the ledger already holds these states.
    EXPECT_THAT(ledger.review(chats, std::nullopt, nobody, at(2)), IsEmpty());
}

TEST(AlertLedgerReview, ANewReplyGetsANewNotification)
{
    AlertLedger ledger = started();
    // The constant updatedAt proves that lastMessageAt wins when both exist; otherwise t1 and t2
    // would look like the same reply. The temporary string behind c_str() lives until record() has
    // returned.
    const auto reply = [](const char* when) {
        return record((std::string(R"({"id":"c","status":"idle","unread":true,"lastMessageAt":")") +
                       when + R"(","updatedAt":"ignored"})")
                          .c_str());
    };
    EXPECT_EQ(ledger.review({reply("t1")}, std::nullopt, nobody, at(1)).size(), 1);
    EXPECT_THAT(ledger.review({reply("t1")}, std::nullopt, nobody, at(2)), IsEmpty());
    EXPECT_EQ(ledger.review({reply("t2")}, std::nullopt, nobody, at(3)).size(), 1);
    // The entry for t1 is gone: the set holds current states, not a history.
    EXPECT_EQ(ledger.chats(), keys({"c:t2"}));
}

TEST(AlertLedgerReview, AChatThatLeavesAndReturnsIsReportedAgain)
{
    AlertLedger ledger = started();
    const Record failing = record(R"({"id":"c","status":"error"})");
    EXPECT_EQ(ledger.review({failing}, std::nullopt, nobody, at(1)).size(), 1);
    // An empty chat list removes the entry, and this is what makes the same error new again in the
    // third review.
    EXPECT_THAT(ledger.review({}, std::nullopt, nobody, at(2)), IsEmpty());
    EXPECT_EQ(ledger.chats(), QSet<QString>());
    EXPECT_EQ(ledger.review({failing}, std::nullopt, nobody, at(3)).size(), 1);
}

TEST(AlertLedgerReview, ChatsOutsideThePersonsOwnWorkNeverAlert)
{
    AlertLedger ledger = started();
    // Each record has one trait that rules it out: another creator, a link to a parent chat, task,
    // run or work item, an archive time, or no id. They must not be remembered either.
    const QList<Record> chats{
        record(R"({"id":"c1","status":"error","creatorId":"B"})"),
        record(R"({"id":"c2","status":"error","parentChatId":"c0"})"),
        record(R"({"id":"c3","status":"error","agentTaskId":"t"})"),
        record(R"({"id":"c4","status":"error","continuousRunId":"r"})"),
        record(R"({"id":"c5","status":"error","workItemId":"w"})"),
        record(R"({"id":"c6","status":"error","researchRunId":"r"})"),
        record(R"({"id":"c7","status":"error","execution":{"archivedAt":"2025-01-01"}})"),
        record(R"({"status":"error"})")};
    EXPECT_THAT(ledger.review(chats, std::nullopt, nobody, at(1)), IsEmpty());
    EXPECT_EQ(ledger.chats(), QSet<QString>());

    // The counterpart: with the owner's own account as creator, the same status does alert.
    EXPECT_EQ(ledger
                  .review({record(R"({"id":"c8","status":"error","creatorId":"A"})")}, std::nullopt,
                          nobody, at(2))
                  .size(),
              1);
}

TEST(AlertLedgerReview, AnAgentsChatWaitsForTheListOfSilencedAgents)
{
    AlertLedger ledger = started();
    const Record agentChat =
        record(R"({"id":"c","status":"needs_input","agentProfileId":"agent-1"})");
    // While the silenced list is unknown, the chat is neither reported nor remembered. Remembering
    // it here would swallow the alert that the next review has to give.
    EXPECT_THAT(ledger.review({agentChat}, std::nullopt, std::nullopt, at(1)), IsEmpty());
    EXPECT_EQ(ledger.chats(), QSet<QString>());
    EXPECT_THAT(ledger.review({agentChat}, std::nullopt, nobody, at(2)),
                ElementsAre(chatAlert("c", "New chat", needsYou)));
    // Once seen, an unknown silenced list keeps it seen instead of forgetting it.
    EXPECT_THAT(ledger.review({agentChat}, std::nullopt, std::nullopt, at(3)), IsEmpty());
    EXPECT_EQ(ledger.chats(), keys({"c:needs_input"}));
}

TEST(AlertLedgerReview, ASilencedAgentsChatIsSeenButNeverReported)
{
    AlertLedger ledger = started();
    const Record agentChat = record(R"({"id":"c","status":"error","agentProfileId":"agent-1"})");
    const QSet<QString> silenced = keys({"agent-1"});
    EXPECT_THAT(ledger.review({agentChat}, std::nullopt, silenced, at(1)), IsEmpty());
    // The state is remembered although nothing was reported, so lifting the silence later does not
    // bring up an old error.
    EXPECT_EQ(ledger.chats(), keys({"c:error"}));
    EXPECT_THAT(ledger.review({agentChat}, std::nullopt, nobody, at(2)), IsEmpty());
}

TEST(AlertLedgerReview, AKnownQuestionNeedsNoChatNotification)
{
    // Uses a bare ledger so that the first review takes in the question without an alert.
    AlertLedger ledger(owner);
    const Record question = record(
        R"({"key":"question:c:1","kind":"question","chatId":"c","createdAt":"2025-03-01T11:00:00Z"})");
    ledger.review({}, QList<Record>{question}, nobody, at(0));

    // The known question already covers the waiting chat, so no alert follows, yet the chat's
    // state is still recorded.
    EXPECT_THAT(ledger.review({record(R"({"id":"c","status":"needs_input"})")},
                              QList<Record>{question}, nobody, at(1)),
                IsEmpty());
    EXPECT_EQ(ledger.chats(), keys({"c:needs_input"}));
}

TEST(AlertLedgerReview, ANewQuestionIsAnnouncedOnceThroughItsChat)
{
    AlertLedger ledger = started();
    const QList<Record> inbox{record(
        R"({"key":"question:c:1","kind":"question","chatId":"c","request":{"title":"Which file?"}})")};
    // Chat and question are both new in one review. Only the chat alert goes out, and the
    // question's key is marked as seen so that it does not follow later.
    EXPECT_THAT(ledger.review({record(R"({"id":"c","status":"needs_input","title":"Plan"})")},
                              inbox, nobody, at(1)),
                ElementsAre(chatAlert("c", "Plan", needsYou)));
    EXPECT_EQ(ledger.inbox(), keys({"question:c:1"}));
}

TEST(AlertLedgerReview, AQuestionAskedBeforeTheChatAlertIsNotAnnouncedAgain)
{
    AlertLedger ledger = started();
    const Record waiting = record(R"({"id":"c","status":"needs_input"})");
    // Without an Inbox the ledger cannot see the question, so it alerts for the chat and notes the
    // time in asked.
    EXPECT_THAT(ledger.review({waiting}, std::nullopt, nobody, at(10)),
                ElementsAre(chatAlert("c", "New chat", needsYou)));
    EXPECT_EQ(ledger.asked(), (QHash<QString, QDateTime>{{QStringLiteral("c"), at(10)}}));

    // Created at exactly 12:10:00, the moment noted for the chat. Equal times count as already
    // announced, and once this Inbox has been reviewed the noted time is dropped.
    const QList<Record> earlier{record(
        R"({"key":"question:c:1","kind":"question","chatId":"c","createdAt":"2025-03-01T12:10:00Z"})")};
    EXPECT_THAT(ledger.review({waiting}, earlier, nobody, at(11)), IsEmpty());
    EXPECT_EQ(ledger.asked(), (QHash<QString, QDateTime>{}));
    EXPECT_EQ(ledger.inbox(), keys({"question:c:1"}));
}

TEST(AlertLedgerReview, AQuestionMadeAfterTheChatAlertIsAnnounced)
{
    AlertLedger ledger = started();
    const Record waiting = record(R"({"id":"c","status":"needs_input"})");
    ledger.review({waiting}, std::nullopt, nobody, at(10));

    // The first question is 250 ms later than the noted 12:10:00, so it is new; comparing whole
    // seconds would miss it. The second has a time that cannot be read and is announced rather
    // than lost.
    const QList<Record> later{
        record(R"({"key":"question:c:2","kind":"question","chatId":"c",)"
               R"("createdAt":"2025-03-01T12:10:00.250Z","reason":"Pick one"})"),
        record(R"({"key":"question:c:3","kind":"question","chatId":"c",)"
               R"("createdAt":"soon"})")};
    // The title comes from the kind, and the body from the reason or else a fixed sentence. Both
    // alerts carry the chat's own alert id.
    EXPECT_THAT(ledger.review({waiting}, later, nobody, at(11)),
                ElementsAre(LocalAlert{QStringLiteral("chat-c"), QStringLiteral("Question"),
                                       QStringLiteral("Pick one"), QStringLiteral("c")},
                            LocalAlert{QStringLiteral("chat-c"), QStringLiteral("Question"),
                                       QStringLiteral("Open the Inbox to review it."),
                                       QStringLiteral("c")}));
}

TEST(AlertLedgerReview, WithoutAnInboxAKnownQuestionOfTheChatStillCounts)
{
    AlertLedger ledger(owner);
    ledger.review({},
                  QList<Record>{record(R"({"key":"question:c:1","kind":"question","chatId":"c"})")},
                  nobody, at(0));
    // With no Inbox to consult, the question key kept from the first review still covers chat c,
    // so there is neither an alert nor a noted time.
    EXPECT_THAT(ledger.review({record(R"({"id":"c","status":"needs_input"})")}, std::nullopt,
                              nobody, at(1)),
                IsEmpty());
    EXPECT_EQ(ledger.asked(), (QHash<QString, QDateTime>{}));
    EXPECT_EQ(ledger.inbox(), keys({"question:c:1"})) << "an absent Inbox leaves the known keys";
}

TEST(AlertLedgerReview, AskedEntriesEndWhenTheChatStopsWaiting)
{
    AlertLedger ledger = started();
    // The Inbox is absent so that the alert leaves a time in asked; the next review must then
    // remove it because the chat is running.
    ledger.review({record(R"({"id":"c","status":"needs_input"})")}, std::nullopt, nobody, at(1));
    ASSERT_EQ(ledger.asked().size(), 1);
    ledger.review({record(R"({"id":"c","status":"running"})")}, std::nullopt, nobody, at(2));
    EXPECT_EQ(ledger.asked(), (QHash<QString, QDateTime>{}));
}

TEST(AlertLedgerReview, InboxItemsFollowTheirOwnRules)
{
    AlertLedger ledger = started();
    // Four items are held back for different reasons. k4 has aged and the item without a key
    // cannot be tracked, so neither is remembered. k5 belongs to a silenced agent and k6 to chat
    // c1, which alerts in this same review; both are remembered without an alert of their own.
    const QList<Record> inbox{
        record(R"({"key":"k1","kind":"needs_approval","chatId":"c9","reason":"Deploy?"})"),
        record(R"({"key":"k2","kind":"consent","chatId":"c9","request":{"title":"Send work"}})"),
        record(R"({"key":"k3","kind":"recovery"})"),
        record(R"({"key":"k4","kind":"approval","aged":true})"),
        record(R"({"kind":"approval"})"),
        record(R"({"key":"k5","kind":"approval","profileId":"agent-1"})"),
        record(R"({"key":"k6","kind":"approval","chatId":"c1"})")};
    const QList<LocalAlert> alerts =
        ledger.review({record(R"({"id":"c1","status":"error"})")}, inbox, keys({"agent-1"}), at(1));
    // Chat alerts come first, then Inbox items in list order. The kind "needs_approval" becomes
    // the title "Needs Approval". The body is the reason, then the request's title, then the fixed
    // sentence. Without a chat, the alert id is built from the item's key, as in "inbox-k3".
    EXPECT_THAT(
        alerts,
        ElementsAre(chatAlert("c1", "New chat", failed),
                    LocalAlert{QStringLiteral("chat-c9"), QStringLiteral("Needs Approval"),
                               QStringLiteral("Deploy?"), QStringLiteral("c9")},
                    LocalAlert{QStringLiteral("chat-c9"), QStringLiteral("Consent"),
                               QStringLiteral("Send work"), QStringLiteral("c9")},
                    LocalAlert{QStringLiteral("inbox-k3"), QStringLiteral("Recovery"),
                               QStringLiteral("Open the Inbox to review it."), std::nullopt}));
    EXPECT_EQ(ledger.inbox(), keys({"k1", "k2", "k3", "k5", "k6"}));

    EXPECT_THAT(ledger.review({}, inbox, keys({"agent-1"}), at(2)), IsEmpty());
}

TEST(AlertLedgerReview, AnAgedItemLeavesTheLedger)
{
    AlertLedger ledger(owner);
    ledger.review({}, QList<Record>{record(R"({"key":"k","kind":"approval"})")}, nobody, at(0));
    // Aging removes the key, so the item counts as new when it comes back without the mark.
    ledger.review({}, QList<Record>{record(R"({"key":"k","kind":"approval","aged":true})")}, nobody,
                  at(1));
    EXPECT_EQ(ledger.inbox(), QSet<QString>());
    EXPECT_EQ(
        ledger.review({}, QList<Record>{record(R"({"key":"k","kind":"approval"})")}, nobody, at(2))
            .size(),
        1);
}

TEST(AlertLedgerJson, RoundTripsAndStoresUnderItsKey)
{
    AlertLedger ledger = started();
    // Two different states on purpose: only the waiting chat c gets a time in asked, while the
    // failed chat d does not.
    ledger.review(
        {record(R"({"id":"c","status":"needs_input"})"), record(R"({"id":"d","status":"error"})")},
        std::nullopt, nobody, at(5));
    EXPECT_EQ(AlertLedger::fromJson(ledger.toJson()), ledger);

    const QJsonObject object = QJsonDocument::fromJson(ledger.toJson()).object();
    EXPECT_EQ(object.value(QStringLiteral("owner")).toObject(), owner.toJson());
    // A QSet has no stable order, so this exact array relies on toJson writing the keys in a fixed
    // order.
    EXPECT_EQ(object.value(QStringLiteral("chats")).toArray(),
              (QJsonArray{QStringLiteral("c:needs_input"), QStringLiteral("d:error")}));
    EXPECT_EQ(object.value(QStringLiteral("inbox")).toArray(), QJsonArray{});
    // The time is saved in seconds, less this constant. For at(5) that is 1740830700 - 978307200 =
    // 762523500, and reading must add the constant back.
    EXPECT_EQ(object.value(QStringLiteral("checked")).toDouble(),
              double(at(5).toSecsSinceEpoch() - 978'307'200));
    EXPECT_EQ(object.value(QStringLiteral("asked")).toObject().keys(),
              QStringList{QStringLiteral("c")});

    MemoryPreferences preferences;
    EXPECT_EQ(AlertLedger::stored(preferences), std::nullopt);
    ledger.store(preferences);
    EXPECT_TRUE(preferences.values().contains(QStringLiteral("background-alerts")));
    EXPECT_EQ(AlertLedger::stored(preferences), ledger);
}

TEST(AlertLedgerJson, AFreshLedgerLeavesOutWhatItHasNotSeen)
{
    const AlertLedger fresh(owner);
    const QJsonObject object = QJsonDocument::fromJson(fresh.toJson()).object();
    // Values that were never set are left out rather than written as empty, so a ledger before its
    // first review stays different from one that saw nothing. QJsonObject returns its keys sorted,
    // hence this order.
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("asked"), QStringLiteral("owner")}));
    EXPECT_EQ(AlertLedger::fromJson(fresh.toJson()), fresh);
    // An explicit null reads the same as a missing entry.
    EXPECT_EQ(AlertLedger::fromJson(
                  R"({"owner":{"origin":"https://vudi.example","account":"A","client":"C-1"},)"
                  R"("asked":{},"chats":null,"inbox":null,"checked":null})"),
              fresh);
}

TEST(AlertLedgerJson, RefusesALedgerWithoutOwnerOrAsked)
{
    // Owner, with all three of its parts, and asked are required. The other entries may be
    // missing, but one of the wrong type makes the whole ledger unreadable instead of being
    // skipped. The last two texts are an array and no JSON at all.
    for (const char* json :
         {R"({"asked":{}})", R"({"owner":{"origin":"o","account":"a","client":"c"}})",
          R"({"owner":{"origin":"o","account":"a","client":"c"},"asked":[]})",
          R"({"owner":{"origin":"o","account":"a","client":"c"},"asked":{"c":"yesterday"}})",
          R"({"owner":{"origin":"o","account":"a","client":"c"},"asked":{},"chats":[1]})",
          R"({"owner":{"origin":"o","account":"a","client":"c"},"asked":{},"inbox":"k"})",
          R"({"owner":{"origin":"o","account":"a","client":"c"},"asked":{},"checked":"now"})",
          R"({"owner":{"origin":"o","account":"a"},"asked":{}})", "[]", "nonsense"})
        EXPECT_EQ(AlertLedger::fromJson(json), std::nullopt) << json;

    MemoryPreferences preferences;
    // Well-formed JSON without an owner: stored() answers as if nothing had been saved.
    preferences.setValue(QStringLiteral("background-alerts"), QStringLiteral("{}"));
    EXPECT_EQ(AlertLedger::stored(preferences), std::nullopt);
}

} // namespace
