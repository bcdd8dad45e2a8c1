/*
 * Checks how the administrators' user list and the new-user form behave against a fake server.
 * Rows are read straight from records, while list loads and creations run as tasks that
 * awaitTask() finishes before the checks. The form works on the same account as the list and
 * reloads it through a callback. A reply has to be registered before the call that needs it, and a
 * later one for the same method and path takes its place.
 */
#include "app/admin/AdminUsers.h"
#include "app/admin/AdminNewUser.h"
#include "app/admin/AdminPage.h"
#include "app/kit/Words.h"
#include "tests/app/admin/AdminFixture.h"
#include "tests/support/AsRead.h"

namespace AdminUsersTestLocal {

const QString usersPath = u"/api/admin/users"_s;

class AdminUsersTest : public AdminFixture
{
protected:
    void answerUsers(const QJsonArray& users)
    {
        vudi.on("GET", usersPath, FakeReply::json(200, QJsonObject{{u"users"_s, users}}));
    }

    AdminUsers users{api, request.account};
};

TEST_F(AdminUsersTest, RowsReadTheirNameAndDetailLine)
{
    const QString joined = u"2026-03-04T09:30:00Z"_s;
    // An empty name and a missing one both fall back to the e-mail. A missing chatCount reads as
    // 0, a missing createdAt as a dash, and a disabled user gets a leading "Disabled".
    const struct
    {
        const char* name;
        QJsonObject user;
        QString title;
        QString line;
    } cases[] = {
        {"named",
         {{u"name"_s, u"Ada"_s},
          {u"email"_s, u"ada@example.com"_s},
          {u"chatCount"_s, 12},
          {u"createdAt"_s, joined}},
         u"Ada"_s,
         u"ada@example.com · 12 chats · joined "_s + Words::date(joined)},
        {"no name, one chat, disabled",
         {{u"name"_s, u""_s},
          {u"email"_s, u"bo@example.com"_s},
          {u"chatCount"_s, 1},
          {u"disabled"_s, true},
          {u"createdAt"_s, joined}},
         u"bo@example.com"_s,
         u"Disabled · bo@example.com · 1 chats · joined "_s + Words::date(joined)},
        {"nothing but an e-mail",
         {{u"email"_s, u"cy@example.com"_s}},
         u"cy@example.com"_s,
         u"cy@example.com · 0 chats · joined —"_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(AdminUsers::name(Record(entry.user)), entry.title);
        EXPECT_EQ(asRead(AdminUsers::line(Record(entry.user))), entry.line);
    }
}

TEST_F(AdminUsersTest, AListReadRefusedWithForbiddenTakesTheRoleAwayAndKeepsTheRows)
{
    answerUsers({QJsonObject{{u"id"_s, personId}, {u"email"_s, u"ada@example.com"_s}}});
    awaitTask(users.load(false));
    ASSERT_EQ(users.users().size(), 1);
    // The load above left one row, so there is something for the refused read to keep.
    vudi.on("GET", usersPath, refused());
    awaitTask(users.load(false));
    EXPECT_EQ(users.page().activity().problem(), u"Administrators only."_s);
    EXPECT_EQ(users.users().size(), 1);
    EXPECT_FALSE(isAdmin());
}

class AdminNewUserTest : public AdminUsersTest
{
protected:
    AdminNewUserTest()
    {
        vudi.on("POST", usersPath, FakeReply::json(201, QJsonObject{}));
        // Takes the number of list reads at the moment the form closes; a count made after the
        // test would not show whether the reload came first.
        QObject::connect(&form, &AdminNewUser::finished,
                         [this] { closedAfterReloads = reads(usersPath); });
    }

    void fill(const QString& name, const QString& email, const QString& password)
    {
        form.name = name;
        form.email = email;
        form.password = password;
    }

    // The list is a member of the base class, so it is built before the form and outlives it,
    // which the captured reload needs.
    AdminNewUser form{api, request.account, [this] {
                          return users.load(true);
                      }};
    std::optional<int> closedAfterReloads;
};

TEST_F(AdminNewUserTest, RefusalsComeInOrderAndSendNothing)
{
    // The first two cases also have a short password, so they show that name and e-mail are
    // checked before it. The third has 9 characters, one below the limit of 10.
    const struct
    {
        QString name;
        QString email;
        QString password;
        QString refusal;
    } cases[] = {
        {u"  "_s, u"ada@example.com"_s, u"short"_s, u"Enter a name and a valid email address."_s},
        {u"Ada"_s, u"ada.example.com"_s, u"short"_s, u"Enter a name and a valid email address."_s},
        {u"Ada"_s, u"ada@example.com"_s, u"123456789"_s, u"Use at least 10 characters."_s},
    };
    for (const auto& entry : cases) {
        fill(entry.name, entry.email, entry.password);
        awaitTask(form.create());
        EXPECT_EQ(form.page().activity().problem(), entry.refusal);
    }
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(closedAfterReloads);
}

TEST_F(AdminNewUserTest, ACreationSendsTrimmedFieldsAndClosesOnlyAfterTheListReloaded)
{
    answerUsers({});
    // Ten characters is the shortest password accepted. The outer spaces and newlines must go,
    // while the capitals in the address stay.
    fill(u"  Ada Lovelace\n"_s, u" Ada@Example.com \n"_s, u"1234567890"_s);
    form.admin = true;
    awaitTask(form.create());
    // The reload reads the same path, so the creation is the first request here and not the last.
    const QList<FakeRequest> posted = vudi.requestsTo(usersPath);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.first().json(), (QJsonObject{{u"name"_s, u"Ada Lovelace"_s},
                                                  {u"email"_s, u"Ada@Example.com"_s},
                                                  {u"password"_s, u"1234567890"_s},
                                                  {u"isAdmin"_s, true}}));
    EXPECT_EQ(closedAfterReloads, 1);
}

TEST_F(AdminNewUserTest, AFailedCreationKeepsTheFormOpen)
{
    vudi.on("POST", usersPath, FakeReply::error(409, u"That address is taken."_s, {}));
    fill(u"Ada"_s, u"ada@example.com"_s, u"1234567890"_s);
    awaitTask(form.create());
    EXPECT_EQ(form.page().activity().problem(), u"That address is taken."_s);
    EXPECT_FALSE(closedAfterReloads);
    // The typed name is still there for another try, and a 409, unlike a forbidden answer, leaves
    // the role alone.
    EXPECT_EQ(form.name, u"Ada"_s);
    EXPECT_TRUE(isAdmin());
}

} // namespace AdminUsersTestLocal
