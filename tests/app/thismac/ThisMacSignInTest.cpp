/*
 * Follows a sign-in from the address a person types to its acceptance, refusal, replacement or
 * withdrawal, and then signing out. A test begins on a launched mac, lets the fake server answer
 * with a grant, moves a clock of its own to release the polls, and approves at the fake device.
 * Until acceptance the sign-in lives apart from the saved state, in a pending file, and the tests
 * check that border from both sides. Replies can be held back and released later, which is how the
 * overlapping cases are put in a fixed order.
 */
#include "client/async/TaskSlot.h"
#include "tests/app/thismac/ThisMacFixture.h"

#include <QJsonArray>

namespace ThisMacSignInTestLocal {

using namespace std::chrono_literals;

const QString authorizePath = QStringLiteral("/api/voda/device/authorize");

class ThisMacSignInTest : public ThisMacFixture
{
protected:
    // Nothing is saved at this point, so a test starts signed out. The sign-out test, which needs
    // a saved state, drops this mac and launches again.
    void SetUp() override { launch(); }

    // Builds the server's answer to a request for a code. The pages are the caller's choice; by
    // default the code is the fake device's own and lasts 900 seconds, with a poll every 5.
    static FakeReply grantAnswer(const QString& uri, const QString& complete,
                                 const QString& code = FakeVudiDevice::userCode(),
                                 int expiresIn = 900)
    {
        return FakeReply::json(200,
                               QJsonObject{{QStringLiteral("device_voda"), QStringLiteral("d")},
                                           {QStringLiteral("user_voda"), code},
                                           {QStringLiteral("verification_uri"), uri},
                                           {QStringLiteral("verification_uri_complete"), complete},
                                           {QStringLiteral("expires_in"), expiresIn},
                                           {QStringLiteral("interval"), 5}});
    }
};

TEST_F(ThisMacSignInTest, SignsInToTheTrimmedAddressOpensThePageAndWaitsForAcceptance)
{
    // Connected before the sign-in begins, so its first notification is counted.
    SignalCount changes(mac.get(), &ThisMac::signInChanged);
    beginUntilCode(QStringLiteral(" \t") + vudi.originText() + QStringLiteral("\t "));

    ASSERT_EQ(sent("POST", authorizePath).size(), 1);
    EXPECT_EQ(mac->signIn()->grant->userVoda, FakeVudiDevice::userCode());
    // The blanks and tabs around the typed address are gone from the server that the link uses.
    EXPECT_EQ(mac->signIn()->link->state().server, vudi.originText());
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(device.verificationPage(true))});
    EXPECT_EQ(mac->signIn()->account, std::nullopt);
    // Not approved yet: the polls go on without a word.
    clock.advance(5s);
    // Five seconds release exactly one poll. It is answered with "not yet", which must neither end
    // the sign-in nor show an error.
    ASSERT_TRUE(waitUntil([&] { return device.polls() == 1; }));
    EXPECT_FALSE(mac->signIn()->account);

    approveUntilAccount();
    EXPECT_EQ(mac->signIn()->account->email, FakeVudiDevice::email());
    EXPECT_EQ(mac->signIn()->name, FakeVudiDevice::deviceName());
    EXPECT_EQ(mac->error(), std::nullopt);
    // The saved state is untouched until acceptance.
    EXPECT_EQ(mac->state(), std::nullopt);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));
    // The approved sign-in is kept on disk in a file of its own, so a later launch can find and
    // withdraw it if this run ends before acceptance.
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    // A lower bound, because the steps may notify more often than the test needs.
    EXPECT_GE(changes.size(), 3);

    // Editing the name notifies every time, even with the same text.
    const int before = changes.size();
    mac->setSignInName(QStringLiteral("Desk"));
    mac->setSignInName(QStringLiteral("Desk"));
    EXPECT_EQ(changes.size(), before + 2);
    EXPECT_EQ(mac->signIn()->name, QStringLiteral("Desk"));
}

// Which approval page is opened: only a web page, https or http to this computer.
struct Page
{
    const char* name;
    const char* uri;
    const char* complete;
    // The page expected to open; empty means that none may be opened.
    const char* opened;
};

void PrintTo(const Page& row, std::ostream* out)
{
    *out << row.name;
}

class ThisMacPageTest : public ThisMacSignInTest, public testing::WithParamInterface<Page>
{};

INSTANTIATE_TEST_SUITE_P(
    Pages, ThisMacPageTest,
    testing::Values(
        Page{"complete", "https://vudi.example.com/device",
             "https://vudi.example.com/device?code=1", "https://vudi.example.com/device?code=1"},
        Page{"no_complete", "https://vudi.example.com/device", "",
             "https://vudi.example.com/device"},
        Page{"http_localhost", "http://localhost:8080/device", "", "http://localhost:8080/device"},
        Page{"http_loopback", "http://127.0.0.1/device", "", "http://127.0.0.1/device"},
        Page{"http_ipv6_loopback", "http://[::1]:9/device", "", "http://[::1]:9/device"},
        Page{"http_elsewhere", "http://vudi.example.com/device", "", ""},
        Page{"script", "javascript:alert(1)", "", ""}, Page{"file", "file:///etc/passwd", "", ""},
        Page{"not_a_url", "https://", "", ""}, Page{"nothing", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ThisMacPageTest, OpensOnlyAWebPage)
{
    vudi.on("POST", authorizePath,
            grantAnswer(QString::fromUtf8(GetParam().uri), QString::fromUtf8(GetParam().complete)));
    // The code arrives in every row, even where the page is refused: the sign-in goes on without
    // the browser.
    beginUntilCode(vudi.originText());
    const QString expected = QString::fromUtf8(GetParam().opened);
    EXPECT_EQ(opener.opened, expected.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(expected)});

    // "Open the page again" opens the same page.
    mac->openSignInPage();
    // Two openings where the page is allowed, the automatic one and this one; a refused page stays
    // refused when asked for by hand.
    EXPECT_EQ(opener.opened.size(), expected.isEmpty() ? 0 : 2);
}

TEST_F(ThisMacSignInTest, RefusalsShowTheirSentenceAndEndTheSignIn)
{
    // The closures run in a fixed order for each row: prepare sets the server's answer, begin()
    // starts at the address from server, and provoke does what is needed to make the sign-in fail
    // after that.
    const struct
    {
        const char* name;
        std::function<QString()> server;
        std::function<void()> prepare;
        std::function<void()> provoke;
        QString error;
    } rows[] = {
        {"plain http elsewhere", [] { return QStringLiteral("http://vudi.example.com"); }, [] {},
         [] {}, QStringLiteral("Use HTTPS for a server that is not on this computer.")},
        {"refused by Vudi", [this] { return vudi.originText(); },
         [this] {
             vudi.on("POST", authorizePath,
                     FakeReply::error(403, QStringLiteral("Devices are turned off."),
                                      QStringLiteral("forbidden")));
         },
         [] {}, QStringLiteral("Devices are turned off.")},
        {"unexpected answer", [this] { return vudi.originText(); },
         [this] { vudi.on("POST", authorizePath, FakeReply::json(200, QJsonObject())); }, [] {},
         QStringLiteral("Vudi sent an unexpected sign-in answer.")},
        {"expired code", [this] { return vudi.originText(); },
         [this] {
             // The code lasts 12 seconds and polls come every 5, so those at 5 and 10 seconds
             // still fall within its life, and the third step, to 15, is past it.
             vudi.on("POST", authorizePath,
                     grantAnswer(QString(), QString(), FakeVudiDevice::userCode(), 12));
         },
         [this] {
             // Moves the clock one interval at a time and waits for the poll it releases, or for
             // the end, before the next step. Ten steps, 50 seconds, are a bound that keeps a
             // sign-in which does not expire from looping on.
             for (int i = 0; i < 10 && mac->signIn(); ++i) {
                 clock.advance(5s);
                 const int polls = device.polls();
                 waitUntil([&] { return !mac->signIn() || device.polls() > polls; }, 2000);
             }
         },
         QStringLiteral("The sign-in code expired. Start again.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the sentence of the row before, so the check below can be met only by this row's
        // own.
        mac->setError(std::nullopt);
        row.prepare();
        mac->begin(row.server());
        row.provoke();
        ASSERT_TRUE(waitUntil([&] { return !mac->signIn(); }));
        EXPECT_EQ(mac->error(), row.error);
    }
}

TEST_F(ThisMacSignInTest, DecliningWhilePollingIsSilentStopsThePollsAndReloadsTheState)
{
    beginUntilCode(vudi.originText());
    clock.advance(5s);
    // One poll has reached the device, so the decline below interrupts a sign-in that is truly
    // polling.
    ASSERT_TRUE(waitUntil([&] { return device.polls() == 1; }));

    awaitTask(mac->decline());
    EXPECT_EQ(mac->signIn(), std::nullopt);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_EQ(mac->state(), std::nullopt);
    // A minute leaves room for many more polls at this pace. The events are processed so that one
    // wrongly left running could still go out and be counted.
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(device.polls(), 1);
    EXPECT_EQ(mac->error(), std::nullopt);
}

TEST_F(ThisMacSignInTest, DecliningAnApprovedSignInWithdrawsIt)
{
    beginUntilCode(vudi.originText());
    approveUntilAccount();
    awaitTask(mac->decline());

    EXPECT_EQ(mac->signIn(), std::nullopt);
    EXPECT_EQ(mac->error(), std::nullopt);
    // Approval has given this sign-in tokens, so declining must end it at the server as well as
    // remove the pending file.
    ASSERT_EQ(sent("POST", u"/api/voda/device/revoke").size(), 1);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    EXPECT_EQ(mac->host(), nullptr);
}

TEST_F(ThisMacSignInTest, ASecondSignInReplacesTheFirstWhichWritesNothingIntoIt)
{
    const struct
    {
        const char* name;
        FakeReply first;
    } rows[] = {
        {"first answers a grant", grantAnswer(QStringLiteral("https://first.example.com/device"),
                                              QString(), QStringLiteral("FIRST"))},
        {"first fails",
         FakeReply::error(500, QStringLiteral("Vudi broke."), QStringLiteral("internal"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The opener's list grows from row to row, so it is emptied before this row's page is
        // checked.
        opener.opened.clear();
        vudi.on("POST", authorizePath, row.first.held());
        mac->begin(vudi.originText());
        // The first request has arrived and is being held, so the answer set next goes to the
        // second sign-in.
        ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
        // Holding the pointer keeps the first link alive, so the comparison below cannot be misled
        // by a new link created at the same address.
        const std::shared_ptr<VudiLink> first = mac->signIn()->link;

        vudi.on("POST", authorizePath,
                grantAnswer(device.verificationPage(false), device.verificationPage(true)));
        beginUntilCode(vudi.originText());
        ASSERT_NE(mac->signIn()->link, first);

        // The first answer is let go after the second sign-in has its code, the order in which a
        // late reply could do harm.
        vudi.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 0; }));
        // Whatever the first one heard, the second one stands as it was.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(mac->signIn().has_value());
        EXPECT_EQ(mac->signIn()->grant->userVoda, FakeVudiDevice::userCode());
        EXPECT_EQ(mac->error(), std::nullopt);
        EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(device.verificationPage(true))});
        // Ends this row's sign-in, so the next one starts with none in progress.
        awaitTask(mac->decline());
    }
}

TEST_F(ThisMacSignInTest, AcceptingRenamesOnlyForANewNameThenHosts)
{
    const struct
    {
        const char* name;
        QString typed;
        // The name the server should be given; nullopt means that no rename may be sent.
        std::optional<QString> renamedTo;
    } rows[] = {
        {"unchanged", FakeVudiDevice::deviceName(), std::nullopt},
        {"blank", QStringLiteral(" \t "), std::nullopt},
        {"new, with blanks around", QStringLiteral(" Desk\t"), QStringLiteral("Desk")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // From the second row on, mac still hosts with the sign-in of the row before.
        if (mac->host())
            awaitTask(mac->signOut());
        // The fake server remembers the requests of earlier rows, so this row's renames are the
        // difference from this count.
        const qsizetype renames = sent("PATCH", u"/api/voda/device").size();
        beginUntilCode(vudi.originText());
        approveUntilAccount();
        mac->setSignInName(row.typed);
        awaitTask(mac->accept());

        ASSERT_NE(mac->host(), nullptr) << mac->error().value_or(QString()).toStdString();
        EXPECT_EQ(mac->signIn(), std::nullopt);
        EXPECT_TRUE(mac->accepted());
        EXPECT_EQ(mac->state(), saved());
        EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
        const QList<FakeRequest> patches = sent("PATCH", u"/api/voda/device");
        // "Unchanged" and "blank" send nothing and the device keeps its name; " Desk" with a tab
        // after it is trimmed to "Desk" and sends one request.
        ASSERT_EQ(patches.size() - renames, row.renamedTo ? 1 : 0);
        if (row.renamedTo) {
            EXPECT_EQ(patches.last().json().value(QStringLiteral("name")).toString(),
                      *row.renamedTo);
        }
        EXPECT_EQ(mac->state()->deviceName, row.renamedTo.value_or(FakeVudiDevice::deviceName()));
        ASSERT_TRUE(waitUntil([&] { return mac->status().online; }));
    }
}

TEST_F(ThisMacSignInTest, AFailedAcceptanceKeepsTheStepAndTheTypedName)
{
    beginUntilCode(vudi.originText());
    approveUntilAccount();
    // Set after approval, so it is the rename, the first step of accepting, that fails.
    vudi.on(
        "PATCH", u"/api/voda/device",
        FakeReply::error(409, QStringLiteral("That name is taken."), QStringLiteral("conflict")));
    mac->setSignInName(QStringLiteral("Desk"));
    awaitTask(mac->accept());

    EXPECT_EQ(mac->error(), QStringLiteral("That name is taken."));
    // The sign-in stays approved with the typed name in place, so the person can change the name
    // and accept again without a new code.
    ASSERT_TRUE(mac->signIn().has_value());
    EXPECT_TRUE(mac->signIn()->account.has_value());
    EXPECT_EQ(mac->signIn()->name, QStringLiteral("Desk"));
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_FALSE(mac->accepted());
}

TEST_F(ThisMacSignInTest, ASignInDeclinedWhileVudiConfirmsItNeverHosts)
{
    beginUntilCode(vudi.originText());
    approveUntilAccount();
    // Holding the rename's answer keeps accept() suspended halfway, which gives the test time to
    // decline.
    vudi.on("PATCH", u"/api/voda/device", FakeReply::json(200, QJsonObject()).held());
    mac->setSignInName(QStringLiteral("Desk"));
    // The coroutine starts running at the call. The task is kept rather than awaited here, because
    // it cannot finish until the held answer is released.
    QCoro::Task<void> accepting = mac->accept();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    EXPECT_TRUE(mac->accepting());
    // A second press while Vudi confirms does nothing more.
    awaitTask(mac->accept());
    EXPECT_EQ(sent("PATCH", u"/api/voda/device").size(), 1);

    awaitTask(mac->decline());
    // accept() resumes after its sign-in has been declined: it must notice that and finish without
    // hosting, saving or showing an error.
    vudi.releaseAll();
    awaitTask(std::move(accepting));
    EXPECT_FALSE(mac->accepting());
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->signIn(), std::nullopt);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_FALSE(mac->accepted());
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));

    // The next sign-in, accepted, hosts with its own.
    vudi.on("PATCH", u"/api/voda/device", FakeReply::json(200, QJsonObject()));
    beginUntilCode(vudi.originText());
    approveUntilAccount();
    awaitTask(mac->accept());
    ASSERT_NE(mac->host(), nullptr) << mac->error().value_or(QString()).toStdString();
    EXPECT_TRUE(mac->accepted());
    EXPECT_EQ(mac->state(), saved());
    ASSERT_TRUE(waitUntil([&] { return mac->status().online; }));
}

TEST_F(ThisMacSignInTest, SigningOutStopsHostingAndSaysWhatCouldNotBeDone)
{
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        // The expected sentence. One that ends in a colon and a space is a beginning only, because
        // the reason that follows comes from the keyring.
        std::optional<QString> error;
        // Whether the saved state is gone afterwards; a server that cannot be reached does not
        // prevent that, a keyring that refuses to delete does.
        bool signedOutHere;
    } rows[] = {
        {"revoked", [] {}, std::nullopt, true},
        {"Vudi unreachable",
         [this] {
             vudi.on("POST", u"/api/voda/device/revoke",
                     FakeReply::error(502, QStringLiteral("Bad gateway."), QStringLiteral("")));
         },
         QStringLiteral("Signed out on this computer. Velquarin could not be reached: remove this "
                        "device there to end its sign-in."),
         true},
        {"not cleared here", [this] { store.removeFailure = 5; },
         QStringLiteral("Not signed out on this computer: "), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the store and the server, so mac goes first and the failures set by the
        // row before are undone before a new state is saved.
        mac.reset();
        store.removeFailure.reset();
        vudi.on("POST", u"/api/voda/device/revoke", FakeReply::json(200, QJsonObject()));
        save(signedIn());
        launch();
        ASSERT_NE(mac->host(), nullptr);
        // Comes after launch(), so hosting starts normally and the failure touches the sign-out
        // alone.
        row.prepare();
        awaitTask(mac->signOut());

        // Hosting stops in every row, even where the sign-in could not be cleared from this
        // computer.
        EXPECT_EQ(mac->host(), nullptr);
        EXPECT_EQ(mac->status(), VodaHostStatus());
        if (row.error && row.error->endsWith(QStringLiteral(": "))) {
            ASSERT_TRUE(mac->error().has_value());
            EXPECT_TRUE(mac->error()->startsWith(*row.error)) << mac->error()->toStdString();
            // Something must follow the opening words, or the person would not learn the reason.
            EXPECT_GT(mac->error()->size(), row.error->size());
        } else {
            EXPECT_EQ(mac->error(), row.error);
        }
        EXPECT_EQ(mac->state(), saved());
        // For "not cleared here" the state still exists, so both sides are false; in the other two
        // rows it is gone and both are true.
        EXPECT_EQ(!mac->state().has_value(), row.signedOutHere);
    }
}

} // namespace ThisMacSignInTestLocal
