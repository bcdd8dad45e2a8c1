/*
 * Checks two duties of the window routes: writing share targets into the box when the window stops
 * being active, and following a tapped notification to a chat or the inbox. Both fixtures start
 * the routes over the attached workspace before each test. The target tests fill the chat list,
 * make the window inactive and read the box back. The tap tests set a route on the receiver and
 * look at the recorded window actions, the alerts and the requests that reached the fake server.
 */
#include "tests/app/share/RoutesFixture.h"

namespace ShareTargetsTestLocal {

class ShareTargetsTest : public RoutesFixture
{
protected:
    void SetUp() override { routes->start(true, false); }

    // A box without targets and one with an empty list both come back empty, so this cannot tell
    // them apart.
    QList<ShareTarget> written() const
    {
        const std::optional<ShareTargets> targets = box().targets();
        return targets ? targets->targets : QList<ShareTarget>{};
    }
};

TEST_F(ShareTargetsTest, OffersTwelveRecentChatsThenTwelveProjects)
{
    QList<Record> chats;
    // c0 is dated 2026-01-01 and c29 2026-01-30, padded to two digits, so the most recent chat is
    // the last one made.
    for (int n = 0; n < 30; ++n)
        chats.append(
            chat(QStringLiteral("c%1").arg(n),
                 {{QStringLiteral("title"), QStringLiteral("Chat %1").arg(n)},
                  {QStringLiteral("lastMessageAt"),
                   QStringLiteral("2026-01-%1T00:00:00Z").arg(n + 1, 2, 10, QLatin1Char('0'))}}));
    // Later than the date of each numbered chat: if one of the four chats below were offered, it
    // would take a leading place and shift the expected list.
    const QJsonObject newest{
        {QStringLiteral("lastMessageAt"), QStringLiteral("2027-01-01T00:00:00Z")}};
    QJsonObject device = newest;
    device.insert(QStringLiteral("execution"),
                  QJsonObject{{QStringLiteral("kind"), QStringLiteral("device")}});
    QJsonObject archived = newest;
    archived.insert(QStringLiteral("execution"),
                    QJsonObject{{QStringLiteral("archivedAt"), QStringLiteral("2026-02-01")}});
    QJsonObject child = newest;
    child.insert(QStringLiteral("parentChatId"), QStringLiteral("c1"));
    QJsonObject managed = newest;
    managed.insert(QStringLiteral("agentTaskId"), QStringLiteral("t"));
    chats.append({chat(QStringLiteral("device"), device),
                  chat(QStringLiteral("archived"), archived), chat(QStringLiteral("child"), child),
                  chat(QStringLiteral("managed"), managed)});
    list(chats);
    QList<Record> projects;
    for (int n = 0; n < 20; ++n)
        projects.append(
            Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("p%1").arg(n)},
                               {QStringLiteral("name"), QStringLiteral("Project %1").arg(n)}}));
    PartWrites::setProjects(*workspace, projects);

    routes->setActive(false);

    const QList<ShareTarget> targets = written();
    ASSERT_EQ(targets.size(), 24);
    // For n = 0 this compares c29 at index 0 and p0 at index 12; for n = 11, c18 at 11 and p11 at
    // 23. Chats run from newest to oldest, while projects keep the order they were set in.
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(targets[n], (ShareTarget{QStringLiteral("c%1").arg(29 - n),
                                           QStringLiteral("Chat %1").arg(29 - n), false}));
        EXPECT_EQ(targets[12 + n], (ShareTarget{QStringLiteral("p%1").arg(n),
                                                QStringLiteral("Project %1").arg(n), true}));
    }
    EXPECT_EQ(box().targets()->owner, signIn());
}

TEST_F(ShareTargetsTest, SortsByTheLastMessageThenTheUpdateAndTitlesUntitledChats)
{
    // "older-message" sorts by its message date in February although its update in September is
    // the latest date here, so the update counts only when there is no message date. Its title
    // falls back to the last message; the others have neither and become "New chat".
    list({chat(QStringLiteral("neither")),
          chat(QStringLiteral("updated"),
               {{QStringLiteral("updatedAt"), QStringLiteral("2026-03-01")}}),
          chat(QStringLiteral("older-message"),
               {{QStringLiteral("lastMessageAt"), QStringLiteral("2026-02-01")},
                {QStringLiteral("updatedAt"), QStringLiteral("2026-09-01")},
                {QStringLiteral("lastMessage"), QStringLiteral("Last words")}}),
          chat(QStringLiteral("newest"),
               {{QStringLiteral("lastMessageAt"), QStringLiteral("2026-04-01")}})});

    routes->setActive(false);

    QStringList order;
    for (const ShareTarget& target : written())
        order.append(target.id + QLatin1Char('=') + target.title);
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("newest=New chat"), QStringLiteral("updated=New chat"),
                           QStringLiteral("older-message=Last words"),
                           QStringLiteral("neither=New chat")}));
}

TEST_F(ShareTargetsTest, LeavingWhileAnotherSignInOwnsTheBoxWritesNothingButForgetsPostponed)
{
    drop(std::nullopt, QStringLiteral("Hi"));
    handoff.raiseArrivals();
    // The arrival is handled asynchronously, and postponing needs the stuck drop to be there.
    ASSERT_TRUE(waitUntil([&] { return routes->stuck().has_value(); }));
    routes->postpone();
    ASSERT_FALSE(routes->later().isEmpty());
    handoff.signOut(true);
    // With a chat listed, an empty result means the write was skipped, not that there was nothing
    // to offer.
    list({chat(QStringLiteral("a"))});

    routes->setActive(false);

    EXPECT_TRUE(routes->later().isEmpty());
    EXPECT_TRUE(written().isEmpty());
}

class NotificationRouteTest : public RoutesFixture
{
protected:
    void SetUp() override { routes->start(true, false); }

    void tap(const QString& target, const QString& owner)
    {
        handoff.setRoute(Handoff::Route{target, owner});
    }
};

TEST_F(NotificationRouteTest, ATapWithoutAChatOpensTheInbox)
{
    // Each target carries the current owner's key, so the target alone decides. Besides "inbox",
    // an empty id, one with an underscore and one of 81 characters are not taken for chats.
    for (const QString& target :
         {QStringLiteral("inbox"), QString(), QStringLiteral("a_b"), QString(81, u'a')}) {
        tap(target, signIn().key());
        EXPECT_FALSE(handoff.route());
    }
    EXPECT_EQ(inboxes, 4);
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(NotificationRouteTest, ATapOfAnotherSignInIsDroppedWithoutARequest)
{
    // One differs in the account and the other in the client id, so both parts of the key must
    // match.
    for (const SignIn& other :
         {signIn(QStringLiteral("u2")), signIn(QStringLiteral("u1"), QStringLiteral("c-2"))}) {
        tap(QStringLiteral("c"), other.key());
        EXPECT_FALSE(handoff.route());
    }
    // An empty owner is no wildcard: it opens neither the chat nor the inbox.
    tap(QStringLiteral("c"), QString());
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(inboxes, 0);
}

TEST_F(NotificationRouteTest, ATapWaitsForAnOwnerAndListsTheChatBeforeOpeningIt)
{
    // Without an owner the tap can be neither matched nor dropped, so the route stays set until a
    // workspace is attached and the routes follow it.
    handoff.signOut(true);
    serveChat(QStringLiteral("c-1"),
              {{QStringLiteral("title"), QStringLiteral("From the server")}});
    tap(QStringLiteral("c-1"), signIn().key());
    EXPECT_TRUE(handoff.route());

    handoff.attach(*workspace);
    routes->follow();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("c-1")});
    ASSERT_TRUE(workspace->chatList().find(QStringLiteral("c-1")));
}

TEST_F(NotificationRouteTest, AnAnswerAboutAnotherChatShowsConversationUnavailable)
{
    // Written out because serveChat would put the requested id into the answer, and this case
    // needs c-2 in reply to c-1.
    vudi.on("GET", u"/api/chats/c-1",
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("chat"),
                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("c-2")}}}}));
    tap(QStringLiteral("c-1"), signIn().key());
    ASSERT_TRUE(waitUntil([&] { return workspace->alerts().error().has_value(); }));
    EXPECT_EQ(*workspace->alerts().error(), QStringLiteral("Conversation unavailable."));
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace ShareTargetsTestLocal
