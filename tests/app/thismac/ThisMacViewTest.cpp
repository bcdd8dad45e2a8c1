/*
 * Drives ThisMacView, the layer between the window and the ThisMac controller, without any
 * widgets. A test brings the controller to some state, builds the view on it, calls the view's
 * actions and then checks three places: what the view shows, what the controller holds and what
 * the fake server received. Folders and sessions belong to the host, whose status arrives later
 * than the call that caused it, so such checks wait first. The view needs an existing controller,
 * so makeView comes after launch or host.
 */
#include "app/thismac/ThisMacView.h"
#include "tests/app/thismac/ThisMacFixture.h"
#include "tests/support/AsRead.h"

namespace ThisMacViewTestLocal {

using namespace std::chrono_literals;
using Face = ThisMacView::Face;

class ThisMacViewTest : public ThisMacFixture
{
protected:
    // Takes the controller that mac holds at this moment, so a test that launches again has to
    // build its view again.
    void makeView() { view = std::make_unique<ThisMacView>(*mac); }

    // Signs in up to the step where the approving account is known.
    void toAcceptance()
    {
        // Needs launch and makeView first. A failed ASSERT in here ends only this helper, not the
        // test that called it.
        view->setServer(vudi.originText());
        view->signIn();
        ASSERT_TRUE(waitUntil([&] { return view->face() == Face::code; }));
        device.approve();
        // The clock is moved by hand, after the approval, in place of a real wait of five seconds.
        clock.advance(5s);
        ASSERT_TRUE(waitUntil([&] { return view->face() == Face::acceptance; }))
            << mac->error().value_or(QString()).toStdString();
    }

    // Hosting one registered folder, as the host reports it.
    HostState::Folder hostingAFolder()
    {
        // Throws where other helpers assert: gtest's ASSERT macros return without a value, which a
        // function returning a folder cannot do.
        host();
        makeView();
        chooser.next = makeFolder(QStringLiteral("site"));
        awaitTask(view->addFolder());
        if (!mac->state() || mac->state()->folders.isEmpty())
            throw std::runtime_error("no folder registered");
        const QString id = mac->state()->folders.first().id;
        // The controller's state can list the folder before the host's status does, and the tests
        // compare against the status.
        if (!waitUntil([&] { return shown(id).has_value(); }))
            throw std::runtime_error("the host never showed the folder");
        return *shown(id);
    }

    // The folder as the host's status shows it.
    std::optional<HostState::Folder> shown(const QString& id) const
    {
        // Searches the latest status on each call and returns a copy, so a folder obtained earlier
        // does not follow later grant changes. An unknown id gives nullopt; tests that dereference
        // the result count on the folder still being hosted.
        for (const VodaHostFolderStatus& row : mac->status().folders)
            if (row.folder.id == id)
                return row.folder;
        return std::nullopt;
    }

    int grantChanges(const QString& id) const
    {
        // Counts the PATCH requests for this one folder. Tests compare the count before and after
        // an action, so requests sent while the folder was being added do not matter.
        return sent("PATCH", QStringLiteral("/api/voda/device/workspaces/") + id).size();
    }

    // A member of the derived fixture, so it is destroyed before the inherited members, mac among
    // them.
    std::unique_ptr<ThisMacView> view;
};

TEST_F(ThisMacViewTest, TheFaceFollowsTheSignInFromTheFormToHosting)
{
    launch();
    makeView();
    EXPECT_EQ(view->face(), Face::signedOut);
    EXPECT_EQ(view->server(), ThisMacView::defaultServer());

    toAcceptance();
    // The grant is still there: the account wins over the code.
    EXPECT_TRUE(mac->signIn()->grant.has_value());
    EXPECT_EQ(asRead(view->approvedBy()), mac->signIn()->account->name.isEmpty()
                                              ? FakeVudiDevice::email()
                                              : mac->signIn()->account->name +
                                                    QStringLiteral(" \u00b7 ") +
                                                    FakeVudiDevice::email());
    EXPECT_EQ(view->acceptLabel(),
              QStringLiteral("Accept remote work for ") + FakeVudiDevice::email());
    EXPECT_EQ(view->deviceName(), FakeVudiDevice::deviceName());
    // The edited name goes straight into the pending sign-in, and accept() then carries it into
    // the stored state checked below.
    view->setDeviceName(QStringLiteral("Ana's desk"));
    EXPECT_EQ(mac->signIn()->name, QStringLiteral("Ana's desk"));

    awaitTask(view->accept());
    EXPECT_EQ(view->face(), Face::hosting);
    EXPECT_EQ(mac->state()->deviceName, QStringLiteral("Ana's desk"));
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacViewTest, SigningOutStopsHostingAtOnceAndShowsTheForm)
{
    host();
    makeView();
    SignalCount changed(view.get(), &ThisMacView::changed);
    awaitTask(view->signOut());
    EXPECT_EQ(view->face(), Face::signedOut);
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->error(), std::nullopt);
    // At least one signal is required, not exactly one, since signing out may redraw the view in
    // several steps.
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(sent("POST", u"/api/voda/device/revoke").size(), 1);
}

TEST_F(ThisMacViewTest, CancellingTheCodeReturnsToTheFormWithTheAddressTypedLast)
{
    launch();
    makeView();
    // The two leading spaces do not keep the sign-in from reaching the code step, and the field
    // must later give them back exactly as typed.
    const QString typed = QStringLiteral("  ") + vudi.originText();
    view->setServer(typed);
    view->signIn();
    ASSERT_TRUE(waitUntil([&] { return view->face() == Face::code; }));
    EXPECT_EQ(view->userVoda(), FakeVudiDevice::userCode());
    view->openPageAgain();
    // One page was opened by the sign-in itself and one by openPageAgain, which makes 2.
    EXPECT_EQ(opener.opened.size(), 2);

    awaitTask(view->decline());
    EXPECT_EQ(view->face(), Face::signedOut);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_EQ(view->server(), typed);
    // The name of a sign-in that ended goes nowhere.
    view->setDeviceName(QStringLiteral("late"));
    EXPECT_EQ(view->deviceName(), QString());
    EXPECT_EQ(mac->signIn(), std::nullopt);
}

TEST_F(ThisMacViewTest, AnEmptyServerStillAsksTheControllerWhoseRefusalIsDismissedOnce)
{
    launch();
    makeView();
    // Counted from before the first refusal: the error appears, is dismissed and appears again, so
    // at least 3 signals are due by the end.
    SignalCount errors(view.get(), &ThisMacView::errorChanged);
    view->setServer(QString());
    view->signIn();
    ASSERT_TRUE(waitUntil([&] { return mac->error().has_value(); }));
    EXPECT_EQ(view->face(), Face::signedOut);

    view->dismissError();
    EXPECT_EQ(mac->error(), std::nullopt);
    view->signIn();
    ASSERT_TRUE(waitUntil([&] { return mac->error().has_value(); }));
    EXPECT_GE(errors.size(), 3);
}

TEST_F(ThisMacViewTest, ASignInInProgressComesBeforeHosting)
{
    host();
    makeView();
    EXPECT_EQ(view->face(), Face::hosting);
    view->setServer(vudi.originText());
    view->signIn();
    // The earlier acceptance stays valid during the new sign-in; only the face changes. Declining
    // the new one therefore leads back to hosting, not to the form.
    EXPECT_TRUE(mac->accepted());
    EXPECT_NE(view->face(), Face::hosting);
    ASSERT_TRUE(waitUntil([&] { return view->face() == Face::code; }));
    awaitTask(view->decline());
    EXPECT_EQ(view->face(), Face::hosting);
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacViewTest, TurningAGrantOnAsksFirstAndCancelSendsNothing)
{
    const HostState::Folder folder = hostingAFolder();
    const int before = grantChanges(folder.id);

    for (const bool tavro : {false, true}) {
        HostState::Folder asked = folder;
        // Tavro delegation can only be asked for when App control is on. The copy claims that for
        // the second pass, although the host still has it off, so the view judges by the folder it
        // is handed.
        asked.appControl = tavro;
        awaitTask(tavro ? view->turnTavroDelegation(asked, true)
                        : view->turnAppControl(asked, true));
        ASSERT_TRUE(view->consent().has_value());
        EXPECT_EQ(view->consent()->tavro, tavro);
        EXPECT_EQ(view->consentTitle(), tavro ? QStringLiteral("Turn on Tavro delegation?")
                                              : QStringLiteral("Turn on App control?"));
        EXPECT_TRUE(view->consentMessage().endsWith(QStringLiteral("\n\n") + folder.path +
                                                    QStringLiteral("\nAccount: ") +
                                                    FakeVudiDevice::email()));
        view->closeConsent();
        EXPECT_EQ(view->consent(), std::nullopt);
    }
    // Two questions were opened and closed, and the count of grant requests has not moved.
    EXPECT_EQ(grantChanges(folder.id), before);
    EXPECT_FALSE(shown(folder.id)->appControl);
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacViewTest, TurnOnGrantsWhatWasAskedAndTurningOffActsAtOnce)
{
    const HostState::Folder folder = hostingAFolder();

    awaitTask(view->turnAppControl(folder, true));
    awaitTask(view->turnOn());
    EXPECT_EQ(view->consent(), std::nullopt);
    // The grant is read from the host's status, which may follow turnOn with a delay.
    ASSERT_TRUE(waitUntil([&] { return shown(folder.id)->appControl; }));
    EXPECT_FALSE(shown(folder.id)->tavroDelegation);

    // Passes the folder as the host shows it now; the copy from the start of the test still has
    // App control off and would be ignored.
    awaitTask(view->turnTavroDelegation(*shown(folder.id), true));
    awaitTask(view->turnOn());
    ASSERT_TRUE(waitUntil([&] { return shown(folder.id)->tavroDelegation; }));
    EXPECT_TRUE(shown(folder.id)->appControl);

    // Off: no question, and the other grant stays.
    awaitTask(view->turnTavroDelegation(*shown(folder.id), false));
    EXPECT_EQ(view->consent(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !shown(folder.id)->tavroDelegation; }));
    EXPECT_TRUE(shown(folder.id)->appControl);
    awaitTask(view->turnAppControl(*shown(folder.id), false));
    ASSERT_TRUE(waitUntil([&] { return !shown(folder.id)->appControl; }));
    EXPECT_EQ(mac->error(), std::nullopt);
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacViewTest, TavroDelegationDoesNothingWithoutAppControl)
{
    const HostState::Folder folder = hostingAFolder();
    ASSERT_FALSE(ThisMacView::canTurnTavroDelegation(folder));
    const int before = grantChanges(folder.id);

    // Neither direction may raise a question or send a request while App control is off.
    for (const bool on : {true, false})
        awaitTask(view->turnTavroDelegation(folder, on));
    EXPECT_EQ(view->consent(), std::nullopt);
    EXPECT_EQ(grantChanges(folder.id), before);
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacViewTest, ForgettingAsksFirstAndOnlyTheActionForgets)
{
    const HostState::Folder folder = hostingAFolder();

    view->askToForget(folder);
    EXPECT_EQ(view->forgetTitle(), QStringLiteral("Forget site?"));
    EXPECT_EQ(view->forgetMessage(),
              folder.path + QStringLiteral("\nYour files stay where they are."));
    view->closeForget();
    EXPECT_EQ(view->forgetting(), std::nullopt);
    // Closing the question has left the folder registered; only forget() below removes it, both
    // here and on the fake server.
    EXPECT_EQ(mac->state()->folders.size(), 1);

    view->askToForget(folder);
    awaitTask(view->forget());
    EXPECT_EQ(view->forgetting(), std::nullopt);
    EXPECT_TRUE(mac->state()->folders.isEmpty());
    EXPECT_TRUE(device.workspaces().isEmpty());
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacViewTest, StopAllWorkWaitsForABusySessionAndStopsEveryOne)
{
    QList<RecordingSession*> sessions;
    for (const char* chat : {"chat-idle", "chat-busy"})
        storeSession(QString::fromLatin1(chat));
    bool busy = false;
    // Reads busy by reference, so setting it before the second launch gives chat-busy one prompt
    // there, while in the first round both sessions are idle.
    flags = [&](RecordingSession& session) {
        session.prompts = busy && session.chatId() == QLatin1String("chat-busy") ? 1 : 0;
        sessions.append(&session);
    };
    host();
    makeView();
    ASSERT_EQ(mac->status().sessions.size(), 2);
    EXPECT_FALSE(view->canStopAll());
    awaitTask(mac->shutdown());

    busy = true;
    // Drops the pointers collected in the first round, so that the list holds just the sessions of
    // the new host.
    sessions.clear();
    view.reset();
    launch();
    makeView();
    ASSERT_NE(mac->host(), nullptr);
    EXPECT_TRUE(view->canStopAll());
    // Once online, the host itself stops the busy session it restored; that stop is not ours
    // to count, so it is awaited before counting.
    const auto stoppedByHost = [&] {
        // Collected on the host's thread and read here only after awaitTask has returned, so the
        // two threads never use the variable at once.
        bool stopped = false;
        awaitTask(mac->host()->run([&](VodaHost&) {
            for (RecordingSession* session : sessions)
                stopped |=
                    session->chatId() == QLatin1String("chat-busy") && !session->stops.isEmpty();
        }));
        return stopped;
    };
    ASSERT_TRUE(waitUntil(stoppedByHost));
    // The sessions live on the host's thread: they are read there.
    QMap<QString, qsizetype> before;
    awaitTask(mac->host()->run([&](VodaHost&) {
        for (RecordingSession* session : sessions)
            before[session->chatId()] = session->stops.size();
    }));
    view->stopAll();
    // Stopping every session may take the host more than one turn.
    const auto stoppedOnceMore = [&] {
        bool all = true;
        awaitTask(mac->host()->run([&](VodaHost&) {
            // Measured against the earlier counts: a session with 1 stop before needs at least 2
            // now, one with 0 needs at least 1.
            for (RecordingSession* session : sessions)
                all = all && session->stops.size() >= before[session->chatId()] + 1;
        }));
        return all;
    };
    ASSERT_TRUE(waitUntil(stoppedOnceMore));
    awaitTask(mac->host()->run([&](VodaHost&) {
        // Returns from this lambda only when it fails; the test itself goes on to the shutdown.
        ASSERT_EQ(sessions.size(), 2);
        for (RecordingSession* session : sessions) {
            // The host may stop the busy session it restored once more on its own; the idle
            // one is stopped by this call alone.
            if (session->chatId() == QLatin1String("chat-idle")) {
                EXPECT_EQ(session->stops.size(), before[session->chatId()] + 1);
            }
            EXPECT_EQ(session->stops.last().by, QStringLiteral("host"));
        }
    }));
    awaitTask(mac->shutdown());
}

} // namespace ThisMacViewTestLocal
