/*
 * Pins down, table by table, which HTTP request or which refusal an administrator action leads to.
 * A static factory of AdminAction takes the raw input, act() wraps the resulting action in a
 * callable, and expectCases sets what change() yields against a Refusal or an expected Change.
 * Several rows feed two bad inputs at once, so they also fix which check comes first. The records,
 * paths and refusals at the top are shared constants that the tests only read.
 */
#include "client/actions/AdminAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace AdminActionTestLocal {

namespace {

// The same id is written out in userPath, ada and bare, so all four must change together or the
// expected paths stop matching.
const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString userPath = QStringLiteral("/api/admin/users/0f8fad5b-d9cb-469f-a165-70867728950e");
const char* const ada = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Ada",
                            "email": "ada@example.com", "isAdmin": false, "disabled": false})";
// Lacks both flags, which lets the tests show that a missing isAdmin or disabled is read as false.
const char* const bare = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Ada",
                             "email": "ada@example.com"})";
// The id is no UUID, so requests built from this record end in reloadList. Name and e-mail equal
// those of ada, so an unchanged update can still be told apart from a bad id.
const char* const stale = R"({"id": "user-1", "name": "Ada", "email": "ada@example.com"})";

const Refusal nameAndEmail{QStringLiteral("Enter a name and a valid email address.")};
const Refusal shortPassword{QStringLiteral("Use at least 10 characters.")};
const Refusal enterName{QStringLiteral("Enter a name.")};
const Refusal enterEmail{QStringLiteral("Enter a valid email address.")};
const Refusal nothing{QStringLiteral("Nothing to save.")};
const Refusal reloadList{QStringLiteral("Reload this list.")};
const Refusal sandboxes{QStringLiteral("Enter 1 to 50.")};
const Refusal level{QStringLiteral("Choose a level.")};
const Refusal perAccount{QStringLiteral("Enter 1 to 100 per account.")};
const Refusal perServer{QStringLiteral("Enter 1 to 1000 for the server.")};
const Refusal maxKeys{QStringLiteral("Enter 0 to 100.")};
const Refusal reference{QStringLiteral("Enter an error reference, such as VQ-\u2026.")};

// Delays only change(): the factory itself has already run while the case table was being built.
// The capture by copy lets the callable outlive the temporary action passed in.
auto act(AdminAction action)
{
    return [=] {
        return action.change();
    };
}

// A body of std::nullopt means no body at all, which differs from an empty JSON object. The last,
// empty field says that no query items are expected.
Change request(const char* method, const QString& path, std::optional<QJsonObject> body)
{
    return Change{path, QString::fromUtf8(method), std::move(body), {}};
}

Change patchUser(const char* body)
{
    return request("PATCH", userPath, json(body));
}

// Takes enabled, while the record stores disabled: enabled = true matches "disabled": false and so
// counts as no change.
auto update(const char* person, const char* name, const char* email, bool admin, bool enabled)
{
    return act(AdminAction::update(record(person), QString::fromUtf8(name),
                                   QString::fromUtf8(email), admin, enabled));
}

TEST(AdminActionTest, CreatesAPerson)
{
    // The fixed true at the end is the admin flag, which is why the accepted row expects
    // "isAdmin": true.
    const auto create = [](const char* name, const char* email, const char* password) {
        return act(AdminAction::createUser(QString::fromUtf8(name), QString::fromUtf8(email),
                                           QString::fromUtf8(password), true));
    };
    // The first two rows also carry a password that is too short, proving that name and e-mail are
    // checked before it. An address like "a@b" passes. The last password has ten characters only
    // because its leading space counts; trimming it would leave nine and turn the row into a
    // refusal.
    expectCases({
        {"a blank name", create(" \n", "ada@example.com", "short"), nameAndEmail},
        {"no @", create("Ada", "ada.example.com", "short"), nameAndEmail},
        {"nine characters once name and e-mail pass", create("Ada", "a@b", "123456789"),
         shortPassword},
        {"trimmed, capitals kept, password as typed",
         create("  Ada Lovelace ", " Ada@Example.com\n", " 123456789"),
         post(QStringLiteral("/api/admin/users"),
              json(R"({"name": "Ada Lovelace", "email": "Ada@Example.com",
                       "password": " 123456789", "isAdmin": true})"))},
    });
}

// An update sends only the fields that differ. Finding no difference comes before the id check: a
// stale record with unchanged values gives nothing, and the same record with a new name gives
// reloadList.
TEST(AdminActionTest, UpdatesOnlyWhatDiffers)
{
    expectCases({
        {"the record's own values, even with a stale id",
         update(stale, " Ada\n", "ADA@example.com ", false, true), nothing},
        {"the same values", update(ada, "Ada", "ada@example.com", false, true), nothing},
        {"admin off on a record without isAdmin",
         update(bare, "Ada", "ada@example.com", false, true), nothing},
        {"a blanked name", update(ada, " ", "ada@example.com", false, true), enterName},
        {"an e-mail without @", update(ada, "Ada", "ada", false, true), enterEmail},
        {"a stale id once something changed", update(stale, "Bea", "ada@example.com", false, true),
         reloadList},
        {"a new name", update(ada, " Bea ", "ada@example.com", false, true),
         patchUser(R"({"name": "Bea"})")},
        {"a new e-mail, lower-cased", update(ada, "Ada", " Bea@Example.com", false, true),
         patchUser(R"({"email": "bea@example.com"})")},
        {"a stored e-mail with capitals counts as changed",
         update(R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Ada",
                    "email": "Ada@Example.com"})",
                "Ada", "Ada@Example.com", false, true),
         patchUser(R"({"email": "ada@example.com"})")},
        {"disabled on a record without the flag",
         update(bare, "Ada", "ada@example.com", false, false), patchUser(R"({"disabled": true})")},
        {"admin on a record without the flag", update(bare, "Ada", "ada@example.com", true, true),
         patchUser(R"({"isAdmin": true})")},
        {"flags as text count as false",
         update(R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Ada",
                    "email": "ada@example.com", "isAdmin": "true", "disabled": 1})",
                "Ada", "ada@example.com", true, true),
         patchUser(R"({"isAdmin": true})")},
        {"everything", update(ada, "Bea", "bea@example.com", true, false),
         patchUser(R"({"name": "Bea", "email": "bea@example.com", "isAdmin": true,
                       "disabled": true})")},
    });
}

TEST(AdminActionTest, ActsOnOnePerson)
{
    // Exactly the minimum password length, so ten.left(9) is the longest password still refused.
    const QString ten = QStringLiteral("0123456789");
    // Covers ids taken from a record as well as ids passed as plain text, for people and sandboxes
    // alike. They share one refusal, so an id that is no UUID never becomes part of a request path
    // here.
    for (const AdminAction& action :
         {AdminAction::password(record(stale), ten), AdminAction::signOut(record(stale)),
          AdminAction::deleteUser(record(stale)), AdminAction::stopSandbox(QStringLiteral("sb-1")),
          AdminAction::premium(QStringLiteral("user-1"), true),
          AdminAction::verified(QStringLiteral(""), true)})
        expectCases({{"an id that is not a UUID", act(action), reloadList}});
    // Here the id is checked before the password, unlike update, which looks at the id last. A new
    // password goes through the same PATCH on the person as an update does, with the password as
    // its only field.
    expectCases({
        {"a stale id before a short password",
         act(AdminAction::password(record(stale), QStringLiteral("1"))), reloadList},
        {"a short password", act(AdminAction::password(record(ada), ten.left(9))), shortPassword},
        {"a new password", act(AdminAction::password(record(ada), ten)),
         patchUser(R"({"password": "0123456789"})")},
        {"sign out", act(AdminAction::signOut(record(ada))),
         request("POST", userPath + QStringLiteral("/sign-out"), std::nullopt)},
        {"delete", act(AdminAction::deleteUser(record(ada))),
         request("DELETE", userPath, std::nullopt)},
        {"stop a sandbox", act(AdminAction::stopSandbox(id)),
         request("POST", QStringLiteral("/api/admin/sandboxes/") + id + QStringLiteral("/stop"),
                 std::nullopt)},
        {"premium on", act(AdminAction::premium(id, true)),
         request("PUT", QStringLiteral("/api/admin/premium/users/") + id,
                 json(R"({"premium": true})"))},
        {"verified off", act(AdminAction::verified(id, false)),
         request("PATCH", userPath + QStringLiteral("/verified"), json(R"({"verified": false})"))},
    });
}

TEST(AdminActionTest, SetsServerLimitsWithinInclusiveRanges)
{
    // An absent value leaves its limit alone, so its field is missing from the body. The fixed 7
    // is the revision and must come back as expectedRevision.
    const auto replies = [](std::optional<qint64> account, std::optional<qint64> server) {
        return act(AdminAction::vodaReplies(account, server, 7));
    };
    // Works like replies, with revision 2. Here false and 0 are real settings, and only
    // std::nullopt means unchanged.
    const auto policy = [](std::optional<bool> enabled, std::optional<qint64> keys) {
        return act(AdminAction::apiPolicy(enabled, keys, 2));
    };
    const auto patch = [](const char* path, const char* body) {
        return request("PATCH", QString::fromUtf8(path), json(body));
    };
    // Limits are tried on both sides of their ends: 0 and 51 sandboxes are refused, 1 and 50 pass.
    // In replies(0, 0) the account value is reported first; in replies(100, 1001) the 100 is
    // accepted, so the refusal names the server. Key counts start at 0 rather than 1, so -1 is the
    // first refused value below. Levels must match exactly: "Chats" is a label, not a level, and
    // is refused.
    expectCases({
        {"0 sandboxes", act(AdminAction::sandboxLimit(0)), sandboxes},
        {"51 sandboxes", act(AdminAction::sandboxLimit(51)), sandboxes},
        {"1 sandbox", act(AdminAction::sandboxLimit(1)),
         patch("/api/admin/server-limits", R"({"agentSandboxes": 1})")},
        {"50 sandboxes", act(AdminAction::sandboxLimit(50)),
         patch("/api/admin/server-limits", R"({"agentSandboxes": 50})")},
        {"an unknown level", act(AdminAction::tavroReach(QStringLiteral("Chats"), 3)), level},
        {"an empty level", act(AdminAction::tavroReach(QString(), 3)), level},
        {"chats and voda", act(AdminAction::tavroReach(QStringLiteral("chats_and_voda"), 3)),
         patch("/api/admin/tavro", R"({"reach": "chats_and_voda", "expectedRevision": 3})")},
        {"0 per account before a bad server value", replies(0, 0), perAccount},
        {"101 per account", replies(101, std::nullopt), perAccount},
        {"0 for the server", replies(std::nullopt, 0), perServer},
        {"1001 for the server", replies(100, 1001), perServer},
        {"no reply caps", replies(std::nullopt, std::nullopt), nothing},
        {"only the server", replies(std::nullopt, 1000),
         patch("/api/admin/voda", R"({"expectedRevision": 7, "repliesServer": 1000})")},
        {"both, at the low ends", replies(1, 1),
         patch("/api/admin/voda",
               R"({"expectedRevision": 7, "repliesPerAccount": 1, "repliesServer": 1})")},
        {"a negative key count", policy(true, -1), maxKeys},
        {"101 keys", policy(std::nullopt, 101), maxKeys},
        {"no policy", policy(std::nullopt, std::nullopt), nothing},
        {"keys off", policy(false, std::nullopt),
         patch("/api/admin/api-keys", R"({"expectedRevision": 2, "enabled": false})")},
        {"no keys at all", policy(std::nullopt, 0),
         patch("/api/admin/api-keys", R"({"expectedRevision": 2, "maxKeysPerAccount": 0})")},
        {"both", policy(true, 100),
         patch("/api/admin/api-keys",
               R"({"expectedRevision": 2, "enabled": true, "maxKeysPerAccount": 100})")},
    });
}

TEST(AdminActionTest, RunsTheResearchNotebookAndLooksUpErrors)
{
    const auto lookup = [](const QString& text) {
        return act(AdminAction::lookup(text));
    };
    // The longest reference accepted. Length is measured after trimming: with two spaces before
    // and a newline after, the text has 67 characters but still passes, and only the 64 are sent.
    const QString sixtyFour(64, QLatin1Char('R'));
    expectCases({
        {"notebook on", act(AdminAction::vantry(true)),
         request("PATCH", QStringLiteral("/api/admin/research"), json(R"({"enabled": true})"))},
        {"notebook test has no body", act(AdminAction::vantryTest()),
         request("POST", QStringLiteral("/api/admin/research/test"), std::nullopt)},
        {"a blank reference", lookup(QStringLiteral(" \n")), reference},
        {"65 characters", lookup(sixtyFour + QLatin1Char('R')), reference},
        {"64 characters with spaces around",
         lookup(QStringLiteral("  ") + sixtyFour + QStringLiteral("\n")),
         post(QStringLiteral("/api/admin/diagnostics/lookup"),
              QJsonObject{{QStringLiteral("reference"), sixtyFour}})},
    });
}

TEST(AdminActionTest, OffersTheLeadAgentsReachLevelsInOrder)
{
    // QList compares element by element, so the order is part of the check. The first text of a
    // pair is the value tavroReach accepts and sends; the second is the label.
    const QList<AdminAction::Level> levels{
        {QStringLiteral("off"), QStringLiteral("Off")},
        {QStringLiteral("pilot"), QStringLiteral("Pilot")},
        {QStringLiteral("chats"), QStringLiteral("Chats")},
        {QStringLiteral("chats_and_voda"), QStringLiteral("Chats and Voda")}};
    EXPECT_EQ(AdminAction::reachLevels(), levels);
}

} // namespace

} // namespace AdminActionTestLocal
