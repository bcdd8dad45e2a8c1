/*
 * Checks how a filled-in Assignment becomes a POST to a coworker's tasks, or is refused with one
 * of three messages. delegate() passes the form, a coworker and the shared folder and computer
 * lists to change(), and created() builds the request expected back. The destination decides which
 * coworker fits and what joins the basic body: nothing for private work, the project id for a
 * project's specialist, and a target for work on a computer.
 */
#include "client/actions/Assignment.h"
#include "client/text/TextRules.h"
#include "tests/client/ChangeMatchers.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

const QString tavroId = QStringLiteral("a3bb189e-8bf9-3888-9912-ace4e6543002");
// Upper case, unlike tavroId; it passes as a UUID too and goes into the path unchanged.
const QString specialistId = QStringLiteral("C56A4180-65AA-42EC-A945-5FD21DEC0538");

const Refusal unready{QStringLiteral("Select an active teammate and enter a task.")};
const Refusal wrongTeammate{QStringLiteral("Select the correct teammate for this destination.")};
const Refusal noComputer{QStringLiteral(
    "Use your personal Tavro with a connected computer and a locally approved folder.")};

const Record tavro = record(R"({"id": "a3bb189e-8bf9-3888-9912-ace4e6543002", "state": "active",
                                "kind": "tavro"})");
const Record projectTavro = record(R"({"id": "a3bb189e-8bf9-3888-9912-ace4e6543002",
                                       "state": "active", "kind": "tavro", "projectId": "p-7"})");
const Record projectSpecialist = record(R"({"id": "C56A4180-65AA-42EC-A945-5FD21DEC0538",
                                            "state": "active", "kind": "specialist",
                                            "projectId": "p-7"})");
const Record personalSpecialist = record(R"({"id": "C56A4180-65AA-42EC-A945-5FD21DEC0538",
                                             "state": "active", "kind": "specialist"})");

// fold-1 alone qualifies: it allows delegation and its computer dev-1 is online. Of the rest,
// fold-0 is on an offline computer, fold-2 lacks the delegation flag, fold-3 has it as text,
// fold-4 is on dev-2, whose online flag is text, and fold-5 names dev-9, which is not listed. The
// last has no id, so an empty folder choice would find it if a missing id were read as empty text.
const QList<Record> folders{
    record(R"({"id": "fold-0", "tavroDelegation": true, "deviceId": "dev-0"})"),
    record(R"({"id": "fold-1", "tavroDelegation": true, "deviceId": "dev-1"})"),
    record(R"({"id": "fold-2", "deviceId": "dev-1"})"),
    record(R"({"id": "fold-3", "tavroDelegation": "true", "deviceId": "dev-1"})"),
    record(R"({"id": "fold-4", "tavroDelegation": true, "deviceId": "dev-2"})"),
    record(R"({"id": "fold-5", "tavroDelegation": true, "deviceId": "dev-9"})"),
    record(R"({"tavroDelegation": true})"),
};
// The last computer is online but has no id, so it would pair with the folder that has no deviceId
// if missing values counted as equal.
const QList<Record> computers{
    record(R"({"id": "dev-0", "online": false})"),
    record(R"({"id": "dev-1", "online": true})"),
    record(R"({"id": "dev-2", "online": "true"})"),
    record(R"({"online": true})"),
};

// The request key is fixed here because a new Assignment makes its own, which no expected body
// could name in advance.
Assignment form(const QString& destination, const QString& objective = QStringLiteral("Fix it"))
{
    Assignment assignment;
    assignment.objective = objective;
    assignment.destination = destination;
    assignment.requestID = QStringLiteral("REQ-1");
    return assignment;
}

Assignment onComputer(const QString& folder, bool worktree = true)
{
    Assignment assignment = form(QStringLiteral("device_voda"));
    assignment.folder = folder;
    assignment.worktree = worktree;
    return assignment;
}

auto delegate(Assignment assignment, Record coworker = tavro)
{
    return [=] {
        return assignment.change(coworker, folders, computers);
    };
}

Change created(const QString& agent, const QJsonObject& extra,
               const QString& destination = QStringLiteral("private"),
               const QJsonArray& acceptance = {},
               const QString& objective = QStringLiteral("Fix it"))
{
    QJsonObject body{{QStringLiteral("destination"), destination},
                     {QStringLiteral("objective"), objective},
                     {QStringLiteral("requestKey"), QStringLiteral("REQ-1")},
                     {QStringLiteral("acceptance"), acceptance}};
    // Entries of `extra` go in last and would replace a basic field of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    return post(QStringLiteral("/api/agents/") + agent + QStringLiteral("/tasks"), body);
}

TEST(AssignmentTest, ANewFormDelegatesPrivatelyUnderItsOwnKey)
{
    const Assignment first;
    const Assignment second;
    EXPECT_EQ(first.destination, QStringLiteral("private"));
    EXPECT_TRUE(first.worktree);
    EXPECT_TRUE(first.objective.isEmpty() && first.acceptance.isEmpty() && first.folder.isEmpty());
    EXPECT_EQ(first.requestID.size(), 36);
    EXPECT_TRUE(TextRules::isUuid(first.requestID));
    EXPECT_EQ(first.requestID, first.requestID.toUpper());
    // Equality takes in the request key: two untouched forms differ, while a copy keeps the key
    // and stays equal until a field changes.
    EXPECT_FALSE(first == second);
    Assignment copy = first;
    EXPECT_TRUE(copy == first);
    copy.worktree = false;
    EXPECT_FALSE(copy == first);
}

TEST(AssignmentTest, SendsTheTrimmedObjectiveAndOneCriterionPerLine)
{
    // Five lines give three criteria: the empty and the blank one are dropped, the tab between
    // "docs" and "updated" stays, and the no-break space before "no warnings" goes.
    Assignment criteria = form(QStringLiteral("private"), QStringLiteral("\n  Fix it \t"));
    criteria.acceptance =
        QStringLiteral("  tests pass \n\n\tdocs\tupdated\t\n   \n\u00a0no warnings");
    // Split at line feeds this is six lines, and five criteria once the blank one is gone. A lone
    // return, U+2028 and U+0085 do not split, and trimming the second line takes the space and
    // return at its end but leaves the U+0085 before them.
    Assignment otherBreaks = form(QStringLiteral("private"), QStringLiteral("Fix it"));
    otherBreaks.acceptance = QStringLiteral("tests pass\r\ndocs\rbuild\u2028lint\u0085 \r\n\r\nno "
                                            "warnings\r\nfirst\r\nsecond\u2028third");
    // The private body carries no projectId even for a project's Tavro. The kind "writer" passes
    // as well, so private work does not require the kind "tavro".
    expectCases({
        {"criteria in order, without surrounding spaces", delegate(criteria),
         created(tavroId, {}, QStringLiteral("private"),
                 QJsonArray{QStringLiteral("tests pass"), QStringLiteral("docs\tupdated"),
                            QStringLiteral("no warnings")})},
        {"criteria split at line feeds only, without a Windows line end's return",
         delegate(otherBreaks),
         created(tavroId, {}, QStringLiteral("private"),
                 QJsonArray{QStringLiteral("tests pass"),
                            QStringLiteral("docs\rbuild\u2028lint\u0085"),
                            QStringLiteral("no warnings"), QStringLiteral("first"),
                            QStringLiteral("second\u2028third")},
                 QStringLiteral("Fix it"))},
        {"no criteria is an empty list", delegate(form(QStringLiteral("private"))),
         created(tavroId, {})},
        {"a project's Tavro delegates privately without the project",
         delegate(form(QStringLiteral("private")), projectTavro), created(tavroId, {})},
        {"a coworker of another kind takes private work",
         delegate(form(QStringLiteral("private")),
                  record(R"({"id": "a3bb189e-8bf9-3888-9912-ace4e6543002", "state": "active",
                             "kind": "writer"})")),
         created(tavroId, {})},
    });
}

TEST(AssignmentTest, RefusesAnUnreadyFormOrTheWrongTeammate)
{
    // An unknown destination counts as an unready form, not as a wrong teammate. The row with an
    // empty objective and Tavro as a specialist has two faults and gets `unready`, so the
    // objective is checked before the teammate.
    expectCases({
        {"blank objective", delegate(form(QStringLiteral("private"), QStringLiteral(" \n"))),
         unready},
        {"coworker id not a UUID",
         delegate(form(QStringLiteral("private")),
                  record(R"({"id": "tavro", "state": "active", "kind": "tavro"})")),
         unready},
        {"coworker not active",
         delegate(form(QStringLiteral("private")),
                  record(R"({"id": "a3bb189e-8bf9-3888-9912-ace4e6543002", "state": "paused",
                             "kind": "tavro"})")),
         unready},
        {"unknown destination", delegate(form(QStringLiteral("public"))), unready},
        {"a blank objective is refused before the teammate",
         delegate(form(QStringLiteral("specialist"), QString()), tavro), unready},
        {"a specialist kept private", delegate(form(QStringLiteral("private")), personalSpecialist),
         wrongTeammate},
        {"a specialist sent to a computer",
         delegate(onComputer(QStringLiteral("fold-1")), personalSpecialist), wrongTeammate},
        {"Tavro as a specialist", delegate(form(QStringLiteral("specialist"))), wrongTeammate},
    });
}

TEST(AssignmentTest, ASpecialistOfAProjectWorksForThatProject)
{
    // For a specialist without a project the body has no projectId key at all; a null or empty one
    // would not match.
    expectCases({
        {"project specialist", delegate(form(QStringLiteral("specialist")), projectSpecialist),
         created(specialistId, json(R"({"projectId": "p-7"})"), QStringLiteral("specialist"))},
        {"personal specialist", delegate(form(QStringLiteral("specialist")), personalSpecialist),
         created(specialistId, {}, QStringLiteral("specialist"))},
    });
}

TEST(AssignmentTest, ComputerWorkNeedsAnApprovedFolderOnAnOnlineComputer)
{
    // The device id has to come from the chosen folder's record, as the form is given just the
    // folder. The mode follows the form's worktree flag.
    const auto target = [](const char* mode) {
        return QJsonObject{{QStringLiteral("target"),
                            QJsonObject{{QStringLiteral("deviceId"), QStringLiteral("dev-1")},
                                        {QStringLiteral("workspaceId"), QStringLiteral("fold-1")},
                                        {QStringLiteral("mode"), QLatin1String(mode)}}}};
    };
    // Both flags must be JSON true: the text "true" is refused for the folder and for the
    // computer. A project's Tavro is refused even with fold-1, and with noComputer instead of
    // wrongTeammate.
    expectCases({
        {"in a new worktree", delegate(onComputer(QStringLiteral("fold-1"))),
         created(tavroId, target("worktree"), QStringLiteral("device_voda"))},
        {"directly in the folder", delegate(onComputer(QStringLiteral("fold-1"), false)),
         created(tavroId, target("direct"), QStringLiteral("device_voda"))},
        {"a project's Tavro", delegate(onComputer(QStringLiteral("fold-1")), projectTavro),
         noComputer},
        {"no folders at all",
         [] { return onComputer(QStringLiteral("fold-1")).change(tavro, {}, computers); },
         noComputer},
        {"an unknown folder", delegate(onComputer(QStringLiteral("fold-x"))), noComputer},
        {"a folder without Tavro delegation", delegate(onComputer(QStringLiteral("fold-2"))),
         noComputer},
        {"delegation given as text", delegate(onComputer(QStringLiteral("fold-3"))), noComputer},
        {"the folder's computer is offline", delegate(onComputer(QStringLiteral("fold-0"))),
         noComputer},
        {"online given as text", delegate(onComputer(QStringLiteral("fold-4"))), noComputer},
        {"the folder's computer is not listed", delegate(onComputer(QStringLiteral("fold-5"))),
         noComputer},
        {"no folder chosen never matches a folder without an id", delegate(onComputer(QString())),
         noComputer},
    });
}

} // namespace
