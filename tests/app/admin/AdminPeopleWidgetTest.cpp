/*
 * Drives the people pages through the window: the list, the form for a new person and one person's
 * own page. The member people is the fake server's table. The list request answers with it, adding
 * a person appends to it, and the PATCH handlers that two tests register change one entry, so a
 * later list shows whether a write arrived. Requests are answered through the event loop, so the
 * tests wait for a widget or state before they go on.
 */
#include "app/admin/AdminNewUserWidget.h"
#include "app/admin/AdminUserViewWidget.h"
#include "app/admin/AdminUsers.h"
#include "app/admin/AdminUsersWidget.h"
#include "tests/app/admin/AdminWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace AdminPeopleWidgetTestLocal {

const QString usersPath = u"/api/admin/users"_s;

class AdminPeopleWidgetTest : public AdminWindow
{
protected:
    AdminPeopleWidgetTest()
    {
        // The signed-in administrator is entry 0 throughout. A person added by a test becomes
        // entry 1, and the PATCH handlers rely on these positions.
        people.append(QJsonObject{{u"id"_s, meId},
                                  {u"name"_s, u"Ada Admin"_s},
                                  {u"email"_s, u"ada@example.com"_s},
                                  {u"isAdmin"_s, true},
                                  {u"chatCount"_s, 40},
                                  {u"createdAt"_s, u"2025-11-02T10:00:00Z"_s}});
        // A handler and not a fixed answer, so that each read returns the table as it is at that
        // moment.
        vudi.on("GET", usersPath, [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"users"_s, people}});
        });
        vudi.on("POST", usersPath, [this](const FakeRequest& sent) {
            // The new entry is the sent body without the password, plus an id and a chat count.
            // The id is fixed, so a test can add one person; a second would share it.
            QJsonObject added = sent.json();
            added.remove(u"password"_s);
            added.insert(u"id"_s, personId);
            added.insert(u"chatCount"_s, 0);
            people.append(added);
            return FakeReply::json(201, QJsonObject{{u"user"_s, added}});
        });
    }

    QJsonArray people;
};

TEST_F(AdminPeopleWidgetTest, AddsAPersonThenSwitchesTheirSignInOff)
{
    auto* list = openPage<AdminUsersWidget>(u"Users"_s);
    ASSERT_TRUE(list);
    ASSERT_TRUE(shown<QPushButton>(list, u"admin-user-ada@example.com"_s));

    list->findChild<QPushButton*>(u"admin-add-user"_s)->click();
    AdminNewUserWidget* form = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up anew on each round, because the form need not exist yet right after the click.
        form = window->findChild<AdminNewUserWidget*>();
        return form && form->isVisible();
    }));
    // The spaces are there to be trimmed: the request checked below holds "Bo Berg".
    form->findChild<QLineEdit*>(u"admin-new-name"_s)->insert(u" Bo Berg "_s);
    form->findChild<QLineEdit*>(u"admin-new-email"_s)->insert(u"bo@example.com"_s);
    form->findChild<QLineEdit*>(u"admin-new-password"_s)->insert(u"long enough!"_s);
    saveScreenshot(*form->window(), u"admin-new-user"_s);
    form->findChild<QPushButton*>(u"admin-new-save"_s)->click();
    // The row for the new person shows that the list was brought up to date without being opened
    // again.
    auto* added = shown<QPushButton>(list, u"admin-user-bo@example.com"_s);
    ASSERT_TRUE(added);
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<AdminNewUserWidget*>(); }));
    // Request 0 to this path was the read that filled the list, so the POST is number 1.
    EXPECT_EQ(vudi.requestsTo(usersPath)[1].json().value(u"name"_s), u"Bo Berg"_s);
    saveScreenshot(*window->sheetHost(), u"admin-users"_s);

    // Copies just the disabled field from the body into the table, which is what the list has to
    // show at the end.
    vudi.on("PATCH", usersPath + u"/"_s + personId, [this](const FakeRequest& sent) {
        QJsonObject changed = people[1].toObject();
        changed.insert(u"disabled"_s, sent.json().value(u"disabled"_s));
        people[1] = changed;
        return FakeReply::json(200, QJsonObject{{u"user"_s, changed}});
    });
    added->click();
    AdminUserViewWidget* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<AdminUserViewWidget*>();
        return page && page->isVisible();
    }));
    EXPECT_TRUE(page->findChild<QPushButton*>(u"admin-user-delete"_s)->isVisible());
    page->findChild<QCheckBox*>(u"admin-user-enabled"_s)->click();
    // The notice appears as soon as the box is cleared, before anything is saved.
    EXPECT_TRUE(page->findChild<QLabel*>(u"admin-user-disabling"_s)->isVisible());
    page->findChild<QPushButton*>(u"admin-user-save"_s)->click();
    // Asks for both the message and an idle page, so that the screenshot is not taken while a
    // request still runs.
    ASSERT_TRUE(waitUntil([&] {
        return page->view().page().activity().done() == u"Saved"_s &&
               !page->view().page().activity().busy();
    }));
    saveScreenshot(*window->sheetHost(), u"admin-user"_s);
    // The list underneath has to follow the save too. Entry 1 is the added person, now marked as
    // disabled.
    ASSERT_TRUE(waitUntil([&] {
        return list->findChild<QPushButton*>(u"admin-user-bo@example.com"_s) &&
               list->users().users().size() == 2 && list->users().users()[1].flag(u"disabled"_s);
    }));
}

TEST_F(AdminPeopleWidgetTest, OwnAccountHasNoDeleteAndForbiddenClosesPageListAndHub)
{
    auto* list = openPage<AdminUsersWidget>(u"Users"_s);
    ASSERT_TRUE(list);
    auto* mine = shown<QPushButton>(list, u"admin-user-ada@example.com"_s);
    ASSERT_TRUE(mine);
    mine->click();
    AdminUserViewWidget* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<AdminUserViewWidget*>();
        return page && page->isVisible();
    }));
    // On the administrator's own page the delete button is hidden and the sign-in box cannot be
    // changed. The first test finds both usable for another person.
    EXPECT_FALSE(page->findChild<QPushButton*>(u"admin-user-delete"_s)->isVisible());
    EXPECT_FALSE(page->findChild<QCheckBox*>(u"admin-user-enabled"_s)->isEnabled());

    vudi.on("POST", usersPath + u"/"_s + meId + u"/sign-out"_s, refused());
    // Takes the place of the constructor's handler, so reading the list from here on is refused as
    // well.
    vudi.on("GET", usersPath, refused());
    page->findChild<QPushButton*>(u"admin-user-sign-out"_s)->click();
    // Signing out asks for confirmation first, so the test has to press a second button to reach
    // the refusal.
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = window->findChild<QMessageBox*>(u"admin-user-confirm"_s);
        return box && box->isVisible();
    }));
    box->findChild<QPushButton*>(u"admin-user-confirmed"_s)->click();
    // The account loses its flag first and the widgets close in response, hence two separate
    // waits.
    ASSERT_TRUE(waitUntil([&] { return !isAdmin(); }));
    ASSERT_TRUE(waitUntil([&] {
        return !window->findChild<AdminViewWidget*>() && tools() &&
               tools()->current()->findChild<QPushButton*>(u"tools-done"_s);
    }));
}

TEST_F(AdminPeopleWidgetTest, ARenamedPersonsPageTakesTheNewNameAsItsTitle)
{
    auto* list = openPage<AdminUsersWidget>(u"Users"_s);
    ASSERT_TRUE(list);
    shown<QPushButton>(list, u"admin-user-ada@example.com"_s)->click();
    AdminUserViewWidget* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<AdminUserViewWidget*>();
        return page && page->isVisible();
    }));
    // Several labels can carry this name, so the visible one is taken as the title. The labels are
    // collected once, which means the new title has to appear on one that already exists.
    const QList<QLabel*> titles = window->sheetHost()->findChildren<QLabel*>(u"navigation-title"_s);
    const auto shownTitle = [&] {
        for (const QLabel* label : titles)
            if (label->isVisible())
                return label->text();
        // With no visible title the text is empty, which matches neither expected name.
        return QString();
    };
    EXPECT_EQ(shownTitle(), u"Ada Admin"_s);

    // Changes entry 0, the administrator's own, and returns it with the name that was sent.
    vudi.on("PATCH", usersPath + u"/"_s + meId, [this](const FakeRequest& sent) {
        QJsonObject changed = people[0].toObject();
        changed.insert(u"name"_s, sent.json().value(u"name"_s));
        people[0] = changed;
        return FakeReply::json(200, QJsonObject{{u"user"_s, changed}});
    });
    auto* name = page->findChild<QLineEdit*>(u"admin-user-name"_s);
    // With everything selected, insert() replaces the old name instead of adding to it.
    name->selectAll();
    name->insert(u"Ada Lovelace"_s);
    page->findChild<QPushButton*>(u"admin-user-save"_s)->click();
    // The click just starts the save, so the title is waited for and not read at once.
    EXPECT_TRUE(waitUntil([&] { return shownTitle() == u"Ada Lovelace"_s; }));
}

} // namespace AdminPeopleWidgetTestLocal
