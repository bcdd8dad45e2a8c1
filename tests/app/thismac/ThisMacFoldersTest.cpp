/*
 * Checks how adding, changing and forgetting a folder travel from the controller through the real
 * host to the fake server, and what comes back. Most tests start from one registered folder, act
 * on it, then compare up to four places: the requests sent, the controller's state, the state on
 * disk and the published status. The state is checked as soon as a call was awaited, while the
 * status rows follow later and are waited for.
 */
#include "tests/app/thismac/ThisMacFixture.h"

namespace ThisMacFoldersTestLocal {

// Registration posts to this path itself; changes and removals go to it with "/" and the folder's
// id added.
const QString workspaces = QStringLiteral("/api/voda/device/workspaces");

class ThisMacFoldersTest : public ThisMacFixture
{
protected:
    // Hosting with one folder registered through the chooser.
    HostState::Folder hostWithFolder()
    {
        host();
        chooser.next = makeFolder(QStringLiteral("project"));
        awaitTask(mac->addFolder());
        // Throws because the ASSERT macros return without a value, which a function with a result
        // cannot do. It also keeps `first()` from running on an empty list.
        if (!mac->state() || mac->state()->folders.isEmpty())
            throw std::runtime_error("no folder registered");
        return mac->state()->folders.first();
    }

    // The folder's status row once the host published it.
    std::optional<VodaHostFolderStatus> row(const QString& id) const
    {
        // Gives a copy of the row, or nothing while the host has not published the folder or after
        // it dropped it.
        for (const VodaHostFolderStatus& folder : mac->status().folders)
            if (folder.folder.id == id)
                return folder;
        return std::nullopt;
    }

    static FakeReply broken()
    {
        return FakeReply::error(500, QStringLiteral("Vudi broke."), QStringLiteral("internal"));
    }
};

TEST_F(ThisMacFoldersTest, AddsTheChosenFolderWithoutABookmarkAndShowsIt)
{
    const HostState::Folder folder = hostWithFolder();

    EXPECT_EQ(chooser.asked, 1);
    // Making the folder again is harmless: the directory exists already, and the call returns the
    // same canonical path.
    EXPECT_EQ(folder.path, makeFolder(QStringLiteral("project")));
    EXPECT_EQ(folder.name, QStringLiteral("project"));
    EXPECT_FALSE(folder.appControl);
    EXPECT_FALSE(folder.tavroDelegation);
    EXPECT_EQ(folder.bookmark, std::nullopt);
    ASSERT_EQ(sent("POST", workspaces).size(), 1);
    EXPECT_EQ(
        sent("POST", workspaces).first().json().value(QStringLiteral("displayPath")).toString(),
        folder.path);
    EXPECT_EQ(mac->state(), saved());
    ASSERT_TRUE(waitUntil([&] { return row(folder.id).has_value(); }));
    EXPECT_EQ(row(folder.id)->folder, folder);
    EXPECT_EQ(mac->error(), std::nullopt);
}

TEST_F(ThisMacFoldersTest, ACancelledChooserChangesNothing)
{
    host();
    chooser.next.reset();
    // Connected after hosting began, so the changes of the launch are not counted.
    SignalCount changed(mac.get(), &ThisMac::stateChanged);
    awaitTask(mac->addFolder());

    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(sent("POST", workspaces).isEmpty());
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(mac->error(), std::nullopt);
}

TEST_F(ThisMacFoldersTest, ARefusedRegistrationShowsTheHostsSentence)
{
    host();
    // The host's own home is the folder to be refused, and the refusal must come before any
    // request leaves.
    chooser.next = home.path();
    awaitTask(mac->addFolder());

    EXPECT_EQ(mac->error(),
              QStringLiteral("That folder holds the Velquarin host's own state. Choose another."));
    EXPECT_TRUE(sent("POST", workspaces).isEmpty());
    EXPECT_TRUE(mac->state()->folders.isEmpty());
}

TEST_F(ThisMacFoldersTest, GrantsGoToTheHostAsGivenAndTheStateFollows)
{
    // This copy is passed to all three calls and keeps its first values, App control off included.
    // The requests must therefore be built from the arguments, not from the copy.
    const HostState::Folder folder = hostWithFolder();
    const QString record = workspaces + QLatin1Char('/') + folder.id;

    awaitTask(mac->set(folder, true, std::nullopt));
    ASSERT_EQ(sent("PATCH", record).size(), 1);
    // A grant passed as nullopt is left out of the body, so the server is not told anything about
    // it.
    EXPECT_EQ(sent("PATCH", record).last().json(),
              (QJsonObject{{QStringLiteral("appControl"), true}}));
    EXPECT_TRUE(mac->state()->folders.first().appControl);
    EXPECT_FALSE(mac->state()->folders.first().tavroDelegation);

    awaitTask(mac->set(folder, std::nullopt, true));
    EXPECT_EQ(sent("PATCH", record).last().json(),
              (QJsonObject{{QStringLiteral("tavroDelegation"), true}}));
    EXPECT_TRUE(mac->state()->folders.first().tavroDelegation);

    awaitTask(mac->set(folder, false, std::nullopt));
    EXPECT_EQ(sent("PATCH", record).last().json(),
              (QJsonObject{{QStringLiteral("appControl"), false}}));
    EXPECT_FALSE(mac->state()->folders.first().appControl);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_EQ(mac->state(), saved());
}

TEST_F(ThisMacFoldersTest, AnUnsettledTurnOffIsSilentButAnUnsettledForgetIsShown)
{
    const HostState::Folder folder = hostWithFolder();
    awaitTask(mac->set(folder, true, std::nullopt));
    const QString record = workspaces + QLatin1Char('/') + folder.id;
    // Replaced only after the turn-on went through; from here both changing and forgetting the
    // folder fail at the server.
    vudi.on("PATCH", record, broken());
    vudi.on("DELETE", record, broken());

    SignalCount stateChanged(mac.get(), &ThisMac::stateChanged);
    awaitTask(mac->set(folder, false, std::nullopt));
    EXPECT_EQ(mac->error(), std::nullopt);
    // Off here at once, and the state read again says so.
    EXPECT_FALSE(mac->state()->counting().first().appControl);
    EXPECT_EQ(mac->state(), saved());
    EXPECT_GE(stateChanged.size(), 1);
    // The failed turn-off is not lost: it appears as the sync error of the folder's row instead of
    // as the controller's error.
    ASSERT_TRUE(waitUntil([&] { return row(folder.id) && row(folder.id)->syncError; }));

    awaitTask(mac->forget(folder));
    // The message joins the host's own words with the server's sentence, "Vudi broke."
    EXPECT_EQ(mac->error(), QStringLiteral("Its work is off on this computer, but it was not "
                                           "forgotten: Vudi broke."));
}

TEST_F(ThisMacFoldersTest, FlushTellsWhetherTheLastFolderChangeWasSaved)
{
    const HostState::Folder folder = hostWithFolder();
    awaitTask(mac->set(folder, true, std::nullopt));
    EXPECT_EQ(awaitTask(mac->flush()), std::nullopt);

    // The turn-off holds here but cannot be written down.
    store.writeFailure = 5;
    awaitTask(mac->set(folder, false, std::nullopt));
    // The failed write is reported here, as a sentence that is not empty, and not by the call that
    // made the change.
    const std::optional<QString> failure = awaitTask(mac->flush());
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());

    awaitTask(mac->shutdown());
    // With the host shut down there is no failure left to tell, although the turn-off was never
    // seen to be saved.
    EXPECT_EQ(awaitTask(mac->flush()), std::nullopt);
}

TEST_F(ThisMacFoldersTest, AForgottenFolderLeavesTheStateAndTheStatus)
{
    const HostState::Folder folder = hostWithFolder();
    awaitTask(mac->forget(folder));

    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_TRUE(mac->state()->folders.isEmpty());
    EXPECT_TRUE(device.workspaces().isEmpty());
    // The row goes only when the host publishes its next status, so this waits where the state
    // could be read at once.
    ASSERT_TRUE(waitUntil([&] { return !row(folder.id); }));
}

TEST_F(ThisMacFoldersTest, WithoutAHostNothingHappensAtAll)
{
    save(signedIn());
    launch();
    awaitTask(mac->shutdown());
    ASSERT_EQ(mac->host(), nullptr);
    // Built by hand, since no folder was registered in this test.
    HostState::Folder folder(QStringLiteral("ws-1"), makeFolder(QStringLiteral("p")),
                             QStringLiteral("p"));
    // The chooser would answer if asked, so a count of 0 shows that the controller stopped before
    // asking.
    chooser.next = folder.path;
    SignalCount changed(mac.get(), &ThisMac::stateChanged);

    awaitTask(mac->addFolder());
    awaitTask(mac->set(folder, true, true));
    awaitTask(mac->forget(folder));
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_TRUE(vudi.requestsTo(workspaces).isEmpty());
}

} // namespace ThisMacFoldersTestLocal
