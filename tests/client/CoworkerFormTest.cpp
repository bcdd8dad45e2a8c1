/*
 * Checks the form that creates a coworker or edits an existing one. create() turns the whole form
 * into a post, whereas save() compares the form with the coworker's record and patches just the
 * fields that differ, so a record is needed both to fill the form and to save it. form() and
 * with() prepare the forms, and the wrappers create() and save() delay the call until expectCases
 * makes it. The tavro record stands for the lead agent, whose name follows rules of its own.
 */
#include "client/actions/CoworkerForm.h"
#include "client/text/TextRules.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace CoworkerFormTestLocal {

namespace {

const QString agentPath = QStringLiteral("/api/agents/0f8fad5b-d9cb-469f-a165-70867728950e");
// The revisions, 5 here and 2 in the next record, are what the expected patches carry as
// expectedRevision.
const char* const specialist = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "kind": "specialist", "canManage": true, "revision": 5, "name": "Scout",
    "description": "Finds things", "instructions": "Be brief.", "harness": "pi",
    "model": "m-1", "thinking": "low", "projectId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})";
const char* const tavro = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "kind": "tavro",
    "canManage": true, "revision": 2, "name": "Tavro", "model": "m-1"})";

const Refusal nameAndModel{QStringLiteral("Enter a name and choose a model.")};
const Refusal ownProject{QStringLiteral("Choose a project you own.")};
const Refusal notManager{QStringLiteral("Only its manager changes this coworker.")};
const Refusal enterName{QStringLiteral("Enter a name.")};
const Refusal nothing{QStringLiteral("Nothing changed.")};

// The fixed requestID replaces the random one of a new form; without it the expected requestKey
// could not be written down. Harness and thinking keep their defaults, pi and high.
CoworkerForm form(const char* name, const char* model, const char* project = "")
{
    CoworkerForm result;
    result.name = QString::fromUtf8(name);
    result.model = QString::fromUtf8(model);
    result.projectId = QString::fromUtf8(project);
    result.requestID = QStringLiteral("REQ-1");
    return result;
}

// Takes the form by value and returns the changed copy, so calls can be nested to alter several
// fields while `shown` and `lead` stay as they were. The pointer to member selects which QString
// field is set.
CoworkerForm with(CoworkerForm base, QString CoworkerForm::*field, const char* value)
{
    base.*field = QString::fromUtf8(value);
    return base;
}

auto create(CoworkerForm value)
{
    return [=] {
        return value.create();
    };
}

// The form is copied into the lambda, but of the coworker just the pointer is. The JSON text
// therefore has to outlive the call made by expectCases.
auto save(CoworkerForm value, const char* coworker)
{
    return [=] {
        return value.save(record(coworker));
    };
}

Change patch(const char* body)
{
    return Change{agentPath, QStringLiteral("PATCH"), json(body), {}};
}

TEST(CoworkerFormTest, StartsWithDefaultsAndAFreshRequestKey)
{
    const CoworkerForm first;
    const CoworkerForm second;
    EXPECT_EQ(first.harness, QStringLiteral("pi"));
    EXPECT_EQ(first.thinking, QStringLiteral("high"));
    EXPECT_TRUE(TextRules::isUuid(first.requestID));
    EXPECT_EQ(first.requestID, first.requestID.toUpper());
    EXPECT_NE(first.requestID, second.requestID);
    // The request ids were just shown to differ, so equality must leave them out; otherwise two
    // untouched forms would count as different.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, with(first, &CoworkerForm::projectId, "p"));

    // An empty harness and a thinking value that is not text both fall back to the defaults. The
    // record's requestKey "R" is not taken over: the form gets a new UUID, as its isUuid check
    // shows.
    const CoworkerForm shown{record(R"({"name": "Scout", "harness": "", "thinking": 3,
                                         "requestKey": "R"})")};
    EXPECT_EQ(shown.harness, QStringLiteral("pi"));
    EXPECT_EQ(shown.thinking, QStringLiteral("high"));
    EXPECT_TRUE(TextRules::isUuid(shown.requestID));
    EXPECT_EQ(shown, with(CoworkerForm(), &CoworkerForm::name, "Scout"));
}

TEST(CoworkerFormTest, CreatesACoworker)
{
    // Name, description and instructions all have white space around them, but the name alone is
    // trimmed before sending. The model is not trimmed either, as " m-1" in the last row shows. A
    // project id decides the scope: without one the scope is personal and projectId is left out,
    // with one it is project and the id keeps its upper case.
    CoworkerForm spaced = form("  Scout \n", "m-1");
    spaced.description = QStringLiteral(" finds\n");
    spaced.instructions = QStringLiteral("\n be brief ");
    expectCases({
        {"a blank name", create(form(" \n", "m-1")), nameAndModel},
        {"no model", create(form("Scout", "")), nameAndModel},
        {"a project that is not a UUID", create(form("Scout", "m-1", "p-1")), ownProject},
        {"personal, free text untrimmed", create(spaced),
         post(QStringLiteral("/api/agents"),
              json(R"({"requestKey": "REQ-1", "scope": "personal", "name": "Scout",
                       "description": " finds\n", "instructions": "\n be brief ",
                       "harness": "pi", "model": "m-1", "thinking": "high"})"))},
        {"in a project, id unchanged",
         create(form("Scout", " m-1", "7C9E6679-7425-40DE-944B-E07FC1F90AE7")),
         post(QStringLiteral("/api/agents"),
              json(R"({"requestKey": "REQ-1", "scope": "project", "name": "Scout",
                       "description": "", "instructions": "", "harness": "pi", "model": " m-1",
                       "thinking": "high", "projectId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"))},
    });
}

TEST(CoworkerFormTest, SavesOnlyWhatChanged)
{
    const CoworkerForm shown{record(specialist)};
    const CoworkerForm lead{record(tavro)};
    // `extra` has to hold at least one field, because the text before it ends in a comma.
    const auto specialistWith = [&](const char* extra) {
        return QByteArray(R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "kind": "specialist",
                              "name": "Scout", "model": "m-1", )") +
               extra + "}";
    };
    // These arrays are named variables because save() keeps a pointer into them; built inside the
    // rows, they could be gone before the text is parsed.
    const QByteArray noManage = specialistWith(R"("revision": 5)");
    const QByteArray textManage = specialistWith(R"("canManage": "true", "revision": 5)");
    const QByteArray noRevision = specialistWith(R"("canManage": true)");
    const QByteArray zeroRevision = specialistWith(R"("canManage": true, "revision": 0)");
    const QByteArray emptyHarness = specialistWith(R"("canManage": true, "revision": 5,
                                                      "harness": "")");
    // A bad id, missing permission and a revision that is absent or 0 all give the same refusal.
    // After that, both sides are compared as forms: an empty harness in the record reads as pi,
    // equals the form's pi and is not sent. The name is compared trimmed, so " Scout\n" is no
    // change, while "Finds things " differs by its last space and is sent. An emptied model is
    // sent as empty text, unlike in create(), which refuses it. A new name or blank name for the
    // lead agent is ignored, and its other changes still go out.
    expectCases({
        {"an id that is not a UUID",
         save(shown, R"({"id": "scout", "canManage": true, "revision": 5})"), notManager},
        {"no canManage", save(shown, noManage.constData()), notManager},
        {"canManage as text", save(shown, textManage.constData()), notManager},
        {"no revision", save(shown, noRevision.constData()), notManager},
        {"revision 0", save(shown, zeroRevision.constData()), notManager},
        {"nothing changed", save(shown, specialist), nothing},
        {"a moved project is not sent", save(with(shown, &CoworkerForm::projectId, ""), specialist),
         nothing},
        {"a name with spaces around is the same name",
         save(with(shown, &CoworkerForm::name, " Scout\n"), specialist), nothing},
        {"an empty harness reads as pi and is not sent",
         save(CoworkerForm(record(emptyHarness.constData())), emptyHarness.constData()), nothing},
        {"the lead agent's new name is never sent",
         save(with(lead, &CoworkerForm::name, "Boss"), tavro), nothing},
        {"the lead agent's blank name is never refused",
         save(with(lead, &CoworkerForm::name, " "), tavro), nothing},
        {"a blanked name", save(with(shown, &CoworkerForm::name, " \n"), specialist), enterName},
        {"a new name, trimmed", save(with(shown, &CoworkerForm::name, " Finder "), specialist),
         patch(R"({"expectedRevision": 5, "name": "Finder"})")},
        {"an emptied model", save(with(shown, &CoworkerForm::model, ""), specialist),
         patch(R"({"expectedRevision": 5, "model": ""})")},
        {"free text untrimmed",
         save(with(with(shown, &CoworkerForm::description, "Finds things "),
                   &CoworkerForm::instructions, ""),
              specialist),
         patch(R"({"expectedRevision": 5, "description": "Finds things ", "instructions": ""})")},
        {"the lead agent's other fields",
         save(with(with(with(lead, &CoworkerForm::name, "Boss"), &CoworkerForm::harness, "codex"),
                   &CoworkerForm::thinking, "low"),
              tavro),
         patch(R"({"expectedRevision": 2, "harness": "codex", "thinking": "low"})")},
    });
}

} // namespace

} // namespace CoworkerFormTestLocal
