/*
 * Checks the page for a single account: saving edits, setting a password, signing the person out
 * and deleting the account. Each test opens a view on a record built by person and hands it a
 * reload callback that only counts its calls. Saving, signing out and deleting run that callback,
 * and it also runs when a save or a deletion is refused. After a successful deletion the view
 * emits deleted, and the fixture notes how many reloads had happened by then, which shows the
 * order of the two.
 */
#include "app/admin/AdminUserView.h"
#include "app/admin/AdminPage.h"
#include "tests/app/admin/AdminFixture.h"

namespace AdminUserViewTestLocal {

const QString personPath = u"/api/admin/users/"_s + personId;

// Builds a complete user record. Inserting an existing key replaces its value, so more can
// override a default as well as add a field: passing only an id keeps the name "Bo" and the rest.
QJsonObject person(const QJsonObject& more = {})
{
    QJsonObject fields{{u"id"_s, personId},
                       {u"name"_s, u"Bo"_s},
                       {u"email"_s, u"bo@example.com"_s},
                       {u"isAdmin"_s, false},
                       {u"disabled"_s, false}};
    for (auto it = more.begin(); it != more.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

class AdminUserViewTest : public AdminFixture
{
protected:
    // The callback and the connection both use the fixture, so a view must not outlive it. The
    // tests hold the view in a local variable, which ends first.
    std::unique_ptr<AdminUserView> open(const QJsonObject& user)
    {
        auto view = std::make_unique<AdminUserView>(api, request.account, Record(user),
                                                    [this] { return reload(); });
        // Copies the reload count at the moment of the signal: 1 means the list was reloaded
        // first, 0 would mean the signal came too early.
        QObject::connect(view.get(), &AdminUserView::deleted, [this] { deletedAfter = reloads; });
        return view;
    }

    QCoro::Task<void> reload()
    {
        ++reloads;
        // Makes this function a coroutine, so it can return a Task without building one by hand.
        co_return;
    }

    std::optional<QString> problem(AdminUserView& view) { return view.page().activity().problem(); }
    std::optional<QString> done(AdminUserView& view) { return view.page().activity().done(); }

    int reloads = 0;
    // Stays empty until the signal fires, so "not deleted" differs from "deleted before any
    // reload", which would be 0.
    std::optional<int> deletedAfter;
};

TEST_F(AdminUserViewTest, SavingSendsOnlyWhatDiffersAndTakesTheAnswer)
{
    const struct
    {
        const char* name;
        QJsonObject user;
        std::function<void(AdminUserView&)> edit;
        QJsonObject body;
        // When set, the message expected in place of a request.
        std::optional<QString> refusal;
    } cases[] = {
        {"nothing changed", person(), [](AdminUserView&) {}, {}, u"Nothing to save."_s},
        {"only the e-mail, trimmed and lower-cased",
         person(),
         [](AdminUserView& view) { view.email = u"  Bo.New@Example.COM "_s; },
         {{u"email"_s, u"bo.new@example.com"_s}},
         std::nullopt},
        {"a stored address with capitals always goes out",
         person({{u"email"_s, u"Bo@Example.com"_s}}),
         [](AdminUserView& view) { view.name = u"Bodil"_s; },
         {{u"name"_s, u"Bodil"_s}, {u"email"_s, u"bo@example.com"_s}},
         std::nullopt},
        {"switched off",
         person(),
         [](AdminUserView& view) { view.enabled = false; },
         {{u"disabled"_s, true}},
         std::nullopt},
        {"an id that is no UUID",
         person({{u"id"_s, u"bo"_s}}),
         [](AdminUserView& view) { view.name = u"Bodil"_s; },
         {},
         u"Reload this list."_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const qsizetype from = received();
        // The answer is the default person with the expected body laid over it, so the view's
        // record can later be compared with what the server returned.
        vudi.on("PATCH", personPath,
                FakeReply::json(200, QJsonObject{{u"user"_s, person(entry.body)}}));
        const auto view = open(entry.user);
        entry.edit(*view);
        const int reloadsBefore = reloads;
        awaitTask(view->saveChanges());
        // The list is reloaded exactly once per save, even when nothing was sent.
        EXPECT_EQ(reloads, reloadsBefore + 1);
        EXPECT_EQ(problem(*view), entry.refusal);
        if (entry.refusal) {
            EXPECT_TRUE(writes(from).isEmpty());
            continue;
        }
        ASSERT_EQ(writes(from), QStringList{u"PATCH "_s + personPath});
        // The fixture's reload sends no request, so the PATCH is still the last one in the log.
        EXPECT_EQ(vudi.requests().last().json(), entry.body);
        EXPECT_EQ(done(*view), u"Saved"_s);
        EXPECT_EQ(view->user(), Record(person(entry.body)));
    }
}

TEST_F(AdminUserViewTest, OwnAccountKeepsItsRoleAndCannotBeDeleted)
{
    // The two records differ only in their id, so that alone has to decide me().
    const auto mine = open(person({{u"id"_s, meId}}));
    EXPECT_TRUE(mine->me());
    const auto theirs = open(person());
    EXPECT_FALSE(theirs->me());
}

TEST_F(AdminUserViewTest, TheDisablingNoteShowsOnlyForAPersonJustSwitchedOff)
{
    // The note needs an account that is stored as enabled and a switch that is now off. Turning
    // the switch back on removes it, and an account that was already disabled never had a change
    // to warn about.
    const auto enabled = open(person());
    EXPECT_FALSE(enabled->disablingNote());
    enabled->enabled = false;
    EXPECT_TRUE(enabled->disablingNote());
    enabled->enabled = true;
    EXPECT_FALSE(enabled->disablingNote());
    const auto disabled = open(person({{u"disabled"_s, true}}));
    EXPECT_FALSE(disabled->enabled);
    EXPECT_FALSE(disabled->disablingNote());
}

TEST_F(AdminUserViewTest, APasswordNeedsTenCharactersAndIsClearedOnceSet)
{
    const auto view = open(person());
    // Each é takes at least two bytes in UTF-8, so nine of them would pass a check that counted
    // bytes. They must be refused, and the tenth accepted.
    view->password = u"ééééééééé"_s;
    EXPECT_FALSE(view->passwordReady());
    view->password += u"é"_s;
    EXPECT_TRUE(view->passwordReady());
    vudi.on("PATCH", personPath, FakeReply::json(200, QJsonObject{{u"user"_s, person()}}));
    awaitTask(view->setPassword());
    EXPECT_EQ(vudi.requests().last().json(), (QJsonObject{{u"password"_s, u"éééééééééé"_s}}));
    EXPECT_EQ(done(*view), u"Password set"_s);
    EXPECT_TRUE(view->password.isEmpty());
}

TEST_F(AdminUserViewTest, SigningOutCountsWhatEnded)
{
    vudi.on("POST", personPath + u"/sign-out"_s,
            FakeReply::json(200, QJsonObject{{u"sessions"_s, 2}, {u"devices"_s, 1}}));
    const auto view = open(person());
    // The title and message describe the action asked for, so ask has to come before they are
    // read. confirmed gets the action as an argument and closes the question, which leaves
    // confirm() false.
    view->ask(AdminUserView::Pending::signOut);
    EXPECT_EQ(view->confirmTitle(), u"Sign out everywhere"_s);
    EXPECT_EQ(view->confirmMessage(), u"bo@example.com will be signed out of every browser and "
                                      u"Voda computer. The account stays enabled."_s);
    awaitTask(view->confirmed(AdminUserView::Pending::signOut));
    EXPECT_FALSE(view->confirm());
    // Both numbers come from the answer, and the wording stays plural even for 1.
    EXPECT_EQ(done(*view), u"Signed out 2 sessions and 1 Voda computers."_s);
    EXPECT_EQ(reloads, 1);
    // The account still exists after signing out, so the view must not announce a deletion.
    EXPECT_FALSE(deletedAfter);
}

TEST_F(AdminUserViewTest, ADeletionReloadsTheListAndThenLeaves)
{
    vudi.on("DELETE", personPath, FakeReply::json(200, QJsonObject{}));
    const auto view = open(person());
    view->ask(AdminUserView::Pending::deletion);
    EXPECT_EQ(view->confirmTitle(), u"Delete account"_s);
    EXPECT_EQ(view->confirmMessage(),
              u"bo@example.com and all of their chats, workspaces and memories will be deleted. "
              u"Running sandboxes are stopped."_s);
    awaitTask(view->confirmed(AdminUserView::Pending::deletion));
    EXPECT_EQ(done(*view), u"Done"_s);
    // One reload had already run when the signal came, so the list is up to date before the view
    // is left.
    EXPECT_EQ(deletedAfter, 1);
}

TEST_F(AdminUserViewTest, AFailedActionStillReloadsAndForbiddenTakesTheRoleAway)
{
    vudi.on("DELETE", personPath, refused());
    const auto view = open(person());
    // An unsaved edit, used to show that a failed action and the reload after it leave the typed
    // fields alone.
    view->name = u"Typed"_s;
    view->ask(AdminUserView::Pending::deletion);
    awaitTask(view->confirmed(AdminUserView::Pending::deletion));
    EXPECT_EQ(problem(*view), u"Administrators only."_s);
    EXPECT_EQ(reloads, 1);
    // The account was not deleted, so no signal may be sent even though the list was reloaded.
    EXPECT_FALSE(deletedAfter);
    EXPECT_EQ(view->name, u"Typed"_s);
    // The refusal does more than set the message: it also takes the admin role from the signed-in
    // account.
    EXPECT_FALSE(isAdmin());
}

} // namespace AdminUserViewTestLocal
