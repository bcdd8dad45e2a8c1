/*
 * Checks which consent decisions a task card offers and what each decision turns into when it is
 * answered. The fixtures build a waiting task as a Record and a ConsentPackage with four projects,
 * and the tests vary one or the other. offered() decides what may be shown, and change() gives
 * either a POST to the consent path or a Refusal. The cases wrap change() in callables, which
 * expectCases compares with the expected request or refusal.
 */
#include "client/actions/Decision.h"
#include "client/actions/ConsentPackage.h"
#include "tests/client/ChangeMatchers.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// package() puts this digest in and the expected bodies carry it again, so a match shows that the
// answer repeats the package's digest unchanged.
const QString digest =
    QStringLiteral("2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824");
// The UUID in this path is the id that task() writes; change both together or the expected
// requests no longer match.
const QString path =
    QStringLiteral("/api/agent-tasks/d7a8fbb3-07d4-4e3c-9f2e-1c2b3a4d5e6f/consent");

const Refusal notWaiting{QStringLiteral("This task no longer waits for your decision.")};
const Refusal cannotRemember{QStringLiteral("This card cannot remember that.")};

// Builds a task that passes the waiting check: state "waiting", reason "consent" and a UUID as id.
// Without a projectId the key is still written, as an empty string, so such a task counts as one
// of no project.
Record task(const char* destination, const char* projectId = "")
{
    return Record(
        QJsonObject{{QStringLiteral("id"), QStringLiteral("d7a8fbb3-07d4-4e3c-9f2e-1c2b3a4d5e6f")},
                    {QStringLiteral("state"), QStringLiteral("waiting")},
                    {QStringLiteral("reason"), QStringLiteral("consent")},
                    {QStringLiteral("destination"), QLatin1String(destination)},
                    {QStringLiteral("projectId"), QLatin1String(projectId)}});
}

const Record toComputer = task("device_voda");
const Record forProject = task("private", "p-1");

// The four projects differ in what matters for remembering. The first asks at revision 6, the
// second is already "always", the third has neither policy nor revision, and the fourth has its
// revision as text. All but the second count as pending, since only "always" settles a project
// here.
ConsentPackage package(QStringList reasons = {QStringLiteral("personal")},
                       std::optional<QString> message = {})
{
    ConsentPackage result;
    result.digest = digest;
    result.objective = QStringLiteral("Do it");
    result.projects = {
        record(
            R"({"projectId": "00000000-0000-4000-8000-00000000000a", "policy": "ask", "revision": 6})"),
        record(
            R"({"projectId": "00000000-0000-4000-8000-00000000000b", "policy": "always", "revision": 2})"),
        record(R"({"projectId": "00000000-0000-4000-8000-00000000000c"})"),
        record(R"({"projectId": "00000000-0000-4000-8000-00000000000d", "revision": "4"})"),
    };
    result.reasons = std::move(reasons);
    result.message = std::move(message);
    return result;
}

// Keeps only the project whose policy is "always", which leaves nothing for allowProjects() to
// remember.
ConsentPackage withoutPending()
{
    ConsentPackage result = package();
    // The braced list holds its own copy of the element before the assignment replaces the
    // projects it came from.
    result.projects = {result.projects[1]};
    return result;
}

// Allowing once and declining must be offered in every row, so only the two remembering decisions
// have a column. alwaysProject needs a task with a project, "personal" as the sole reason and no
// message. allowProjects needs a task to a computer, at least one pending project and no message.
TEST(DecisionTest, OffersOnlyWhatTheCardCanRemember)
{
    const Decision always = Decision::alwaysProject(3);
    const Decision projects = Decision::allowProjects();
    const ConsentPackage plain = package();
    const ConsentPackage message = package({QStringLiteral("personal")}, QStringLiteral("Hi"));
    const struct
    {
        const char* name;
        Record task;
        ConsentPackage package;
        bool alwaysProject;
        bool allowProjects;
    } cases[] = {
        {"to a computer with a pending project", toComputer, plain, false, true},
        {"to a computer with nothing pending", toComputer, withoutPending(), false, false},
        {"to a computer about a message", toComputer, message, false, false},
        {"a project task for personal reasons", forProject, plain, true, false},
        {"a project task about a message", forProject, message, false, false},
        {"a project task for other reasons", forProject, package({QStringLiteral("project")}),
         false, false},
        {"a project task for more than personal reasons", forProject,
         package({QStringLiteral("personal"), QStringLiteral("project")}), false, false},
        {"a project task with no reasons", forProject, package({}), false, false},
        {"a task of no project", task("private"), plain, false, false},
    };
    for (const auto& row : cases) {
        // Adds the row's name to a failure, as the four expectations below look the same for every
        // row.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Decision::allow().offered(row.task, row.package));
        EXPECT_TRUE(Decision::decline().offered(row.task, row.package));
        EXPECT_EQ(always.offered(row.task, row.package), row.alwaysProject);
        EXPECT_EQ(projects.offered(row.task, row.package), row.allowProjects);
    }
}

TEST(DecisionTest, AnswersWithTheDigestAndWhatToRemember)
{
    // Returns a callable instead of the result, so change() runs only when expectCases calls it.
    // The inner lambda captures by copy because the parameters are gone by then.
    const auto answer = [](Decision decision, Record target, ConsentPackage pkg = package()) {
        return [=] {
            return decision.change(target, pkg, QStringLiteral("ANSWER-1"));
        };
    };
    // Gives the expected approval: three fixed fields plus whatever is to be remembered. With an
    // empty object, as for allowing once, the body has no remember key at all.
    const auto approved = [](const QJsonObject& extra) {
        QJsonObject body{{QStringLiteral("decision"), QStringLiteral("approve")},
                         {QStringLiteral("digest"), digest},
                         {QStringLiteral("requestKey"), QStringLiteral("ANSWER-1")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        return post(path, body);
    };
    // A negative revision is sent as 0, so -3 becomes 0. For the pending projects, revision 6 goes
    // out as it is, while a missing revision and the text "4" both become 0; the "always" project
    // is left out. A decision that is not offered is refused rather than weakened to a plain
    // approval.
    expectCases({
        {"allow once", answer(Decision::allow(), toComputer), approved({})},
        {"decline", answer(Decision::decline(), forProject),
         post(path, QJsonObject{{QStringLiteral("decision"), QStringLiteral("decline")},
                                {QStringLiteral("digest"), digest},
                                {QStringLiteral("requestKey"), QStringLiteral("ANSWER-1")}})},
        {"always for the project", answer(Decision::alwaysProject(5), forProject),
         approved(json(R"({"rememberPersonal": {"expectedRevision": 5, "confirmed": true}})"))},
        {"always for the project, negative revision",
         answer(Decision::alwaysProject(-3), forProject),
         approved(json(R"({"rememberPersonal": {"expectedRevision": 0, "confirmed": true}})"))},
        {"the pending projects, revisions or 0", answer(Decision::allowProjects(), toComputer),
         approved(json(R"({"rememberProjects": [
             {"projectId": "00000000-0000-4000-8000-00000000000a", "expectedRevision": 6},
             {"projectId": "00000000-0000-4000-8000-00000000000c", "expectedRevision": 0},
             {"projectId": "00000000-0000-4000-8000-00000000000d", "expectedRevision": 0}]})"))},
        {"not offered", answer(Decision::alwaysProject(1), toComputer), cannotRemember},
        {"projects not offered", answer(Decision::allowProjects(), forProject), cannotRemember},
    });
}

// Each record breaks one condition: the state, the reason or the form of the id. None names a
// project, so alwaysProject could not be offered either; expecting notWaiting for it shows that
// the waiting check comes before the offer check.
TEST(DecisionTest, OnlyATaskWaitingForConsentTakesAnAnswer)
{
    const auto answer = [](Decision decision, const char* target) {
        return [=] {
            return decision.change(record(target), package(), QStringLiteral("K"));
        };
    };
    for (const Decision& decision : {Decision::allow(), Decision::decline(),
                                     Decision::alwaysProject(1), Decision::allowProjects()}) {
        expectCases({
            {"running", answer(decision, R"({"id": "d7a8fbb3-07d4-4e3c-9f2e-1c2b3a4d5e6f",
                                             "state": "running", "reason": "consent"})"),
             notWaiting},
            {"waiting for something else",
             answer(decision, R"({"id": "d7a8fbb3-07d4-4e3c-9f2e-1c2b3a4d5e6f",
                                  "state": "waiting", "reason": "input"})"),
             notWaiting},
            {"id that is not a UUID",
             answer(decision, R"({"id": "task-1", "state": "waiting", "reason": "consent"})"),
             notWaiting},
        });
    }
}

TEST(DecisionTest, EqualOnlyWithTheSameCaseAndRevision)
{
    // The revision is part of the value, so two decisions of the same case differ when their
    // revisions do.
    EXPECT_EQ(Decision::alwaysProject(2), Decision::alwaysProject(2));
    EXPECT_NE(Decision::alwaysProject(2), Decision::alwaysProject(3));
    EXPECT_NE(Decision::allow(), Decision::decline());
    EXPECT_EQ(Decision::allowProjects(), Decision::allowProjects());
}

} // namespace
