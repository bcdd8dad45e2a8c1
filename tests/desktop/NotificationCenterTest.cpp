/*
 * Checks the notification center against a fake notification service on the bus: permission, what
 * is sent, replacement, removal and taps. The fixture registers the fake first and collects each
 * tap's user info and activation token in two lists that grow together. Some tests also give
 * centers a record file, through which a later center can withdraw what an earlier one left
 * showing. Calls that return a task are awaited, while removals and taps arrive through the event
 * loop, so tests wait for their effect or process events before checking that nothing happened.
 */
#include "platform/NotificationCenter.h"

#include "client/api/VudiError.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace NotificationCenterTestLocal {

// The user info a tap should hand back. The whole map is compared, including the line breaks
// inside the owner, so a value changed on the way through the center shows up.
QVariantMap chatInfo(const QString& chat)
{
    return {{QStringLiteral("owner"), QStringLiteral("https://vudi.test\nu1\nc1")},
            {QStringLiteral("chat"), chat}};
}

class NotificationCenterTest : public testing::Test
{
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs without the
    // fake in place.
    void SetUp() override
    {
        ASSERT_TRUE(service.registered());
        QObject::connect(&center, &UserNotifications::tapped,
                         [this](const QVariantMap& userInfo, const QString& token) {
                             taps.append(userInfo);
                             tokens.append(token);
                         });
    }

    QList<QVariantMap> taps;
    QStringList tokens;
    FakeNotificationService service;
    // Declared last and so destroyed first: the tap handler, which writes to the lists above,
    // cannot run after they are gone.
    NotificationCenter center;
};

TEST_F(NotificationCenterTest, PermissionIsGrantedWhenTheServiceAnswers)
{
    EXPECT_TRUE(awaitTask(center.requestAuthorization()));
}

// Uses no fixture, so this test puts no fake service on the bus. Permission is then answered with
// false, while adding reports the failure by throwing.
TEST(NotificationCenterWithoutService, RefusesPermissionAndEveryNotification)
{
    NotificationCenter alone;
    EXPECT_FALSE(awaitTask(alone.requestAuthorization()));
    EXPECT_THROW(awaitTask(alone.add(QStringLiteral("chat-a"), QStringLiteral("Title"),
                                     QStringLiteral("Body"), chatInfo(QStringLiteral("a")))),
                 VudiError);
}

TEST_F(NotificationCenterTest, ShowsTheNotificationWithItsDefaultActionAndSound)
{
    awaitTask(center.add(QStringLiteral("chat-a"), QStringLiteral("Reply ready"),
                         QStringLiteral("Plan the trip"), chatInfo(QStringLiteral("a"))));

    ASSERT_EQ(service.shown().size(), 1);
    const FakeNotificationService::Shown& shown = service.shown().first();
    EXPECT_EQ(shown.appName, QStringLiteral("Velquarin Voda"));
    EXPECT_EQ(shown.summary, QStringLiteral("Reply ready"));
    EXPECT_EQ(shown.body, QStringLiteral("Plan the trip"));
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("default")));
    EXPECT_TRUE(shown.hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("com.velquarin.voda"));
}

// An inbox alert's body carries a title from the server.
TEST_F(NotificationCenterTest, ABodyIsShownAsWrittenWhateverTheServiceReads)
{
    // Holds an ampersand, a link tag and a lone ">", so both markup and stray special characters
    // are covered.
    const QString body = QStringLiteral("R&D <a href=\"http://example.invalid\">x</a> > 2");
    struct Case
    {
        QStringList capabilities;
        QString sent;
    };
    // Without "body-markup" the text goes out unchanged. With it, the service would read markup,
    // so "R&D" must be sent as "R&amp;D" and "<a" as "&lt;a", while the quotes stay as they are.
    const QList<Case> cases{
        {{QStringLiteral("actions"), QStringLiteral("body")}, body},
        {{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("R&amp;D &lt;a href=\"http://example.invalid\"&gt;x&lt;/a&gt; &gt; 2")},
    };
    for (const Case& item : cases) {
        service.setCapabilities(item.capabilities);
        // A new center for each case, so nothing learned from the previous capabilities can carry
        // over.
        NotificationCenter fresh;
        awaitTask(fresh.add(QStringLiteral("inbox-1"), QStringLiteral("Needs you"), body,
                            chatInfo(QStringLiteral("a"))));
        ASSERT_FALSE(service.received().isEmpty());
        // Looks at the last call received, since notifications from the previous case may still be
        // showing.
        EXPECT_EQ(service.received().last().body, item.sent)
            << item.capabilities.join(u',').toStdString();
    }
}

TEST_F(NotificationCenterTest, AddingUnderAShownIdReplacesIt)
{
    awaitTask(center.add(QStringLiteral("chat-a"), QStringLiteral("First"), QString(),
                         chatInfo(QStringLiteral("a"))));
    awaitTask(center.add(QStringLiteral("chat-b"), QStringLiteral("Other"), QString(),
                         chatInfo(QStringLiteral("b"))));
    awaitTask(center.add(QStringLiteral("chat-a"), QStringLiteral("Second"), QString(),
                         chatInfo(QStringLiteral("a2"))));

    // Three adds leave two notifications, and "Second" stands at index 0, where "First" was: it
    // was replaced in place, not closed and added at the end.
    ASSERT_EQ(service.shown().size(), 2);
    EXPECT_EQ(service.shown()[0].summary, QStringLiteral("Second"));
    EXPECT_EQ(service.shown()[1].summary, QStringLiteral("Other"));

    // The replaced notification carries the newer user info.
    service.click(service.shown()[0].number);
    ASSERT_TRUE(waitUntil([&] { return taps.size() == 1; }));
    EXPECT_EQ(taps.first(), chatInfo(QStringLiteral("a2")));
}

TEST_F(NotificationCenterTest, RemovesOneOrEveryNotificationByItsId)
{
    for (const QString& id :
         {QStringLiteral("chat-a"), QStringLiteral("chat-b"), QStringLiteral("inbox-k")})
        awaitTask(center.add(id, id, QString(), chatInfo(id)));

    // Removing an id that was never added must do nothing. The count of two below shows that the
    // other notifications stay.
    center.remove(QStringLiteral("chat-b"));
    center.remove(QStringLiteral("chat-unknown"));
    ASSERT_TRUE(waitUntil([&] { return service.shown().size() == 2; }));
    EXPECT_EQ(service.shown()[0].summary, QStringLiteral("chat-a"));
    EXPECT_EQ(service.shown()[1].summary, QStringLiteral("inbox-k"));

    center.removeAll();
    ASSERT_TRUE(waitUntil([&] { return service.shown().isEmpty(); }));
    // One close from remove() and two from removeAll(); the unknown id adds none.
    EXPECT_EQ(service.closed().size(), 3);
}

// A run that ended (a quit, a crash) leaves its notifications on screen; the next run's
// removeAll() (a sign-out, alerts turned off) withdraws them too.
TEST_F(NotificationCenterTest, RemoveAllWithdrawsWhatAnEarlierRunLeftShowing)
{
    QTemporaryDir folder;
    // The file both runs share. The centers are given the same path, which is how the later one
    // learns what the earlier one showed.
    const QString record = folder.filePath(QStringLiteral("shown.json"));
    {
        NotificationCenter earlier(record);
        for (const QString& id : {QStringLiteral("chat-a"), QStringLiteral("inbox-k")})
            awaitTask(earlier.add(id, id, QString(), chatInfo(id)));
    }
    // The earlier center is already destroyed here, so destroying a center must not close its
    // notifications.
    ASSERT_EQ(service.shown().size(), 2);
    NotificationCenter later(record);
    // Adding before removeAll() checks that a new entry does not push the earlier run's entries
    // out of the record.
    awaitTask(later.add(QStringLiteral("chat-b"), QStringLiteral("chat-b"), QString(),
                        chatInfo(QStringLiteral("b"))));
    later.removeAll();
    ASSERT_TRUE(waitUntil([&] { return service.shown().isEmpty(); }));
    // Two notifications from the earlier run and one from this run.
    EXPECT_EQ(service.closed().size(), 3);

    // What removeAll() withdrew is forgotten: the run after that withdraws nothing more.
    awaitTask(center.add(QStringLiteral("chat-c"), QStringLiteral("chat-c"), QString(),
                         chatInfo(QStringLiteral("c"))));
    // The fixture's center was given no record path, so "chat-c" is not in the file and must
    // survive this removeAll().
    NotificationCenter third(record);
    third.removeAll();
    // There is no event to wait for when nothing should happen, so pending events are handled
    // before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.shown().size(), 1);
}

// A notification server started since holds its own numbers, which may stand for another
// program's notifications: they are left alone.
TEST(NotificationCenterWithAnotherServer, LeavesTheNumbersOfAnEarlierServerAlone)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("shown.json"));
    auto server = std::make_unique<FakeNotificationService>();
    ASSERT_TRUE(server->registered());
    {
        NotificationCenter earlier(record);
        awaitTask(earlier.add(QStringLiteral("chat-a"), QStringLiteral("A"), QString(),
                              chatInfo(QStringLiteral("a"))));
    }
    // The old fake must be gone before the new one is built, so that they do not compete for the
    // same service name. Assigning directly would construct the second while the first still
    // existed.
    server.reset();
    server = std::make_unique<FakeNotificationService>();
    ASSERT_TRUE(server->registered());
    // Another program's notification, under the number the earlier server gave ours.
    server->Notify(QStringLiteral("Other"), 0, QString(), QStringLiteral("Theirs"), QString(), {},
                   {}, -1);
    NotificationCenter later(record);
    later.removeAll();
    // The question the withdrawal asks, asked once more: its answer has come by then.
    NotificationCenter probe(record);
    EXPECT_TRUE(awaitTask(probe.requestAuthorization()));
    QCoreApplication::processEvents();
    // The other program's notification is still showing and no close was requested, although its
    // number matches one in the record.
    ASSERT_EQ(server->shown().size(), 1);
    EXPECT_TRUE(server->closed().isEmpty());
}

// A center that goes while it asks the bus about the service, to withdraw what an earlier run
// left showing, is touched no more once the answers come.
TEST_F(NotificationCenterTest, ACenterGoneWhileItWithdrawsLeavesTheEarlierRunsAlone)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("shown.json"));
    {
        NotificationCenter earlier(record);
        awaitTask(earlier.add(QStringLiteral("chat-a"), QStringLiteral("A"), QString(),
                              chatInfo(QStringLiteral("a"))));
    }
    // Destroyed straight after removeAll(), before the event loop has run again, so the answers to
    // its questions arrive with the center already gone.
    auto later = std::make_unique<NotificationCenter>(record);
    later->removeAll();
    later.reset();
    // The question the withdrawal asks, asked once more: its answer has come by then.
    EXPECT_TRUE(awaitTask(center.requestAuthorization()));
    QCoreApplication::processEvents();
    // The withdrawal was abandoned with its center, so the earlier run's notification is still on
    // screen.
    EXPECT_EQ(service.shown().size(), 1);
    EXPECT_TRUE(service.closed().isEmpty());
}

TEST_F(NotificationCenterTest, ATapHandsBackTheUserInfoOfThatNotificationOnly)
{
    const QVariantMap inboxInfo{{QStringLiteral("owner"), QStringLiteral("o")}};
    awaitTask(center.add(QStringLiteral("chat-a"), QStringLiteral("A"), QString(),
                         chatInfo(QStringLiteral("a"))));
    awaitTask(center.add(QStringLiteral("inbox-k"), QStringLiteral("K"), QString(), inboxInfo));

    // Index 1 is the inbox notification. Its user info has no chat entry, so a mix-up with the
    // first one would be noticed.
    service.click(service.shown()[1].number);
    ASSERT_TRUE(waitUntil([&] { return taps.size() == 1; }));
    EXPECT_EQ(taps.first(), inboxInfo);

    // A number the application never showed (another program's notification) is not ours.
    service.click(4242);
    center.remove(QStringLiteral("chat-a"));
    // Only "chat-a" was removed by hand, so an empty list also shows that the clicked notification
    // left the screen by itself. The wait gives the stray click time to arrive before the taps are
    // counted.
    ASSERT_TRUE(waitUntil([&] { return service.shown().isEmpty(); }));
    QCoreApplication::processEvents();
    // Still the one tap from the inbox notification: the unknown number produced none.
    EXPECT_EQ(taps.size(), 1);
}

TEST_F(NotificationCenterTest, ATapCarriesTheActivationTokenTheServiceSentWithIt)
{
    awaitTask(center.add(QStringLiteral("chat-a"), QStringLiteral("A"), QString(),
                         chatInfo(QStringLiteral("a"))));
    awaitTask(center.add(QStringLiteral("chat-b"), QStringLiteral("B"), QString(),
                         chatInfo(QStringLiteral("b"))));

    // The token is sent with this click alone. The click also takes "chat-a" off the list, which
    // is why index 0 means "chat-b" in the second click.
    service.click(service.shown()[0].number, QStringLiteral("token-a"));
    ASSERT_TRUE(waitUntil([&] { return taps.size() == 1; }));
    EXPECT_EQ(taps.first(), chatInfo(QStringLiteral("a")));
    EXPECT_EQ(tokens.first(), QStringLiteral("token-a"));

    // A server without activation tokens: the tap carries none, not an earlier one.
    service.click(service.shown()[0].number);
    ASSERT_TRUE(waitUntil([&] { return taps.size() == 2; }));
    EXPECT_EQ(taps.last(), chatInfo(QStringLiteral("b")));
    // An empty token is expected. If "token-a" were kept after the first tap, it would turn up
    // here.
    EXPECT_EQ(tokens.last(), QString());
}

} // namespace NotificationCenterTestLocal
