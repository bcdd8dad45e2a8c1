/*
 * Checks how the routes follow a destination, look up a chat by id, add a chat to the list and
 * show a failed intake, without placing a drop. A destination given to go() is parked while a
 * sheet is up and is checked against the owner and the chat list when it is followed. fetch()
 * tests the id before the request and the answer after it. A problem set on the handoff is taken
 * from there by the started routes and turned into an alert of the workspace, if it concerns this
 * account.
 */
#include "tests/app/share/RoutesFixture.h"

namespace HandoffRoutesTestLocal {

using Destination = HandoffRoutes::Destination;

class HandoffRoutesTest : public RoutesFixture
{
protected:
    void SetUp() override
    {
        // Both chats are listed first, because a destination opens only a chat that is in the
        // list.
        list({chat(QStringLiteral("a")), chat(QStringLiteral("b"))});
        routes->start(false, false);
    }
};

// There is one parked place, not a queue: "b" overwrites "a", so closing the sheet opens "b" alone
// and leaves nothing waiting. A destination without a chat leads to the inbox and waits in the
// same way.
TEST_F(HandoffRoutesTest, UnderASheetOnlyTheNewestDestinationIsFollowedWhenItCloses)
{
    routes->setModal(true);
    routes->go(Destination{signIn(), QStringLiteral("a")});
    routes->go(Destination{signIn(), QStringLiteral("b")});
    EXPECT_TRUE(opened.isEmpty());

    routes->setModal(false);
    EXPECT_EQ(opened, QStringList{QStringLiteral("b")});
    EXPECT_FALSE(routes->queued());

    routes->setModal(true);
    routes->go(Destination{signIn(), std::nullopt});
    EXPECT_EQ(inboxes, 0);
    routes->setModal(false);
    EXPECT_EQ(inboxes, 1);
}

TEST_F(HandoffRoutesTest, ADestinationOpensOnlyAListedChatOfTheOwner)
{
    // The account is the right one but the client differs, and for a destination both must match.
    // Neither this one nor the unlisted chat falls back to the inbox.
    routes->go(
        Destination{signIn(QStringLiteral("u1"), QStringLiteral("client-2")), QStringLiteral("a")});
    routes->go(Destination{signIn(), QStringLiteral("not-listed")});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(inboxes, 0);

    // A destination parked while its owner signed out is dropped when it is followed.
    routes->setModal(true);
    routes->go(Destination{signIn(), QStringLiteral("a")});
    handoff.signOut(true);
    routes->setModal(false);
    EXPECT_TRUE(opened.isEmpty());
}

// The id becomes part of the request path, so it is tested before anything is sent. Spaces,
// underscores, accented letters, slashes and the empty id are refused with the same message and
// 404 that stand for a chat that cannot be had.
TEST_F(HandoffRoutesTest, FetchRefusesAMalformedIdBeforeAnyRequest)
{
    for (const QString& id : {QString(81, u'a'), QStringLiteral("a b"), QStringLiteral("a_b"),
                              QStringLiteral("caf\u00E9"), QString(), QStringLiteral("../x")}) {
        try {
            awaitTask(routes->fetch(id));
            ADD_FAILURE() << id.toStdString();
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), HandoffRoutes::unavailable());
            EXPECT_EQ(error.status(), 404);
        }
    }
    EXPECT_TRUE(vudi.requests().isEmpty());
    // The limit is inclusive: 80 characters pass, while the 81 above are refused.
    EXPECT_TRUE(HandoffRoutes::validChatId(QString(80, u'Z')));
}

// An answer that names "c-2" when "c-1" was asked for counts as unavailable with status 404,
// although the server said 200. An error from the server itself keeps the server's own message.
TEST_F(HandoffRoutesTest, FetchProvesTheAnswerIsTheChatAskedFor)
{
    vudi.on("GET", u"/api/chats/c-1",
            FakeReply::json(
                200, QJsonObject{{QStringLiteral("chat"),
                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("c-2")}}}}));
    try {
        awaitTask(routes->fetch(QStringLiteral("c-1")));
        ADD_FAILURE();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), HandoffRoutes::unavailable());
        EXPECT_EQ(error.status(), 404);
    }
    ASSERT_EQ(vudi.requestsTo(u"/api/chats/c-1").size(), 1);
    EXPECT_EQ(vudi.requestsTo(u"/api/chats/c-1").first().query.value(QStringLiteral("limit")),
              QStringLiteral("1"));

    // Replaces the answer for the same path, so the same call now succeeds.
    serveChat(QStringLiteral("c-1"), QJsonObject{{QStringLiteral("title"), QStringLiteral("T")}});
    const Record fetched = awaitTask(routes->fetch(QStringLiteral("c-1")));
    EXPECT_EQ(fetched.text(QStringLiteral("title")), QStringLiteral("T"));

    vudi.on("GET", u"/api/chats/gone",
            FakeReply::error(404, QStringLiteral("Chat not found."), QStringLiteral("not_found")));
    try {
        awaitTask(routes->fetch(QStringLiteral("gone")));
        ADD_FAILURE();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Chat not found."));
    }
}

// "a" is already listed without a title, so the record titled "New" is ignored and the title stays
// empty. "c" is new and goes to the front, which makes three chats.
TEST_F(HandoffRoutesTest, RegisteringNeverReplacesAListedChat)
{
    routes->registerChat(
        chat(QStringLiteral("a"), {{QStringLiteral("title"), QStringLiteral("New")}}));
    routes->registerChat(chat(QStringLiteral("c")));
    const QList<Record>& chats = workspace->chatList().chats();
    ASSERT_EQ(chats.size(), 3);
    EXPECT_EQ(chats.first().id(), QStringLiteral("c"));
    EXPECT_TRUE(
        workspace->chatList().find(QStringLiteral("a"))->text(QStringLiteral("title")).isEmpty());
}

struct ProblemCase
{
    const char* name;
    std::optional<SignIn> owner;
    // The alert expected in the workspace, or nothing if the problem must pass unseen.
    std::optional<QString> shown;
};

// The parameter is an index into the list built inside the test, so a row added there also needs
// its index in the instantiation.
class HandoffProblemTest : public HandoffRoutesTest, public testing::WithParamInterface<int>
{};

// A problem without an owner shows a general sentence in place of its own message. One of another
// account shows nothing. One of the same account under another client shows its message, since
// here the account alone decides, unlike for a destination.
TEST_P(HandoffProblemTest, AFailedIntakeShowsOnlyForThisAccount)
{
    const QString message = QStringLiteral("Velquarin Voda opens files up to 20 MB.");
    const QList<ProblemCase> cases{
        {"nobody", std::nullopt,
         QStringLiteral("A file opened before you signed in couldn\u2019t be added.")},
        {"anotherAccount", signIn(QStringLiteral("u2")), std::nullopt},
        {"anotherClient", signIn(QStringLiteral("u1"), QStringLiteral("client-9")), message},
    };
    const ProblemCase& c = cases.at(GetParam());
    handoff.setProblem(Handoff::Problem{c.owner, message});
    // The problem is taken in each case, also when nothing is shown, so it cannot come up again
    // later.
    EXPECT_FALSE(handoff.problem());
    EXPECT_EQ(workspace->alerts().error(), c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Owners, HandoffProblemTest, testing::Values(0, 1, 2));

// Builds on RoutesFixture directly because the SetUp of HandoffRoutesTest would already have
// started the routes, and this test needs the problem to be there before the start.
class HandoffRoutesStartTest : public RoutesFixture
{};

TEST_F(HandoffRoutesStartTest, AProblemSetBeforeTheWindowIsTakenAtOnce)
{
    handoff.setProblem(Handoff::Problem{std::nullopt, QStringLiteral("x")});
    routes->start(false, false);
    EXPECT_FALSE(handoff.problem());
    EXPECT_TRUE(workspace->alerts().error());
}

} // namespace HandoffRoutesTestLocal
