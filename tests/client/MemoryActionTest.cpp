/*
 * Checks the requests, refusals and card texts for remembering, editing, reviewing, forgetting and
 * restoring a memory. An action is built with its text or answer and then meets a target memory,
 * an optional project and an optional second memory in change(). The project is checked before
 * anything else, and it moves the path under that project. The revision of the stored memory goes
 * along with edits, reviews and forgetting, with 1 standing in when the record has no whole
 * number.
 */
#include "client/actions/MemoryAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace MemoryActionTestLocal {

namespace {

const QString project = QStringLiteral("4d5e6f7a-8b9c-4d0e-8f1a-2b3c4d5e6f7a");
const QString projectMemories =
    QStringLiteral("/api/projects/4d5e6f7a-8b9c-4d0e-8f1a-2b3c4d5e6f7a/memories");
const QString memoryPath = QStringLiteral("/api/memories/6f7a8b9c-0d1e-4f2a-8b3c-4d5e6f7a8b9c");

const Refusal badText{QStringLiteral("Write the memory (up to 4,000 characters).")};
const Refusal badProject{QStringLiteral("Select an available project.")};
const Refusal reload{QStringLiteral("Reload the memories.")};
const Refusal noOption{QStringLiteral("Choose an option.")};

const char* const memory = R"({"id": "6f7a8b9c-0d1e-4f2a-8b3c-4d5e6f7a8b9c", "revision": 3})";
// The revision is a string here, so it is not read as 3; rows using this record expect 1.
const char* const unversioned = R"({"id": "6f7a8b9c-0d1e-4f2a-8b3c-4d5e6f7a8b9c",
                                    "revision": "3"})";
// Revision 9 cannot be mistaken for the 3 of the first memory, so a mix-up of the two shows in the
// body.
const char* const other = R"({"id": "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d", "revision": 9})";

// By default a row acts on the personal memory at revision 3, with no project and no second
// memory. An unset project means personal, which is not the same as an empty project string.
auto act(MemoryAction action, const char* target = memory,
         std::optional<QString> inProject = std::nullopt,
         std::optional<const char*> second = std::nullopt)
{
    return [=] {
        // The explicit optional gives both arms of the conditional a common type; a bare Record
        // and nullopt have none.
        return action.change(record(target), inProject,
                             second ? std::optional<Record>(record(*second)) : std::nullopt);
    };
}

// Fits personal memories only; a review inside a project has another path and is written out in
// its row.
Change reviewed(const char* body)
{
    return post(memoryPath + QStringLiteral("/review"), json(body));
}

TEST(MemoryActionTest, AProjectsMemoriesNeedAProjectUuidFirst)
{
    // The other input is bad as well: an empty text, an unknown answer, or a memory without an id.
    // Getting the project's refusal regardless shows that it is checked first. The empty string is
    // a project that was given but is not a UUID, so it is refused and not taken as personal.
    for (const MemoryAction& action :
         {MemoryAction::create(QString()), MemoryAction::edit(QString()),
          MemoryAction::review(QStringLiteral("nonsense")), MemoryAction::forget(),
          MemoryAction::restore()}) {
        expectCases({
            {"project that is not a UUID", act(action, "{}", QStringLiteral("proj-1")), badProject},
            {"empty project", act(action, "{}", QString()), badProject},
        });
    }
    // Text and answer are valid this time, so only the memory's id can be at fault. create() is
    // left out because it does not read a memory, as the test below shows with "{}".
    for (const MemoryAction& action :
         {MemoryAction::edit(QStringLiteral("x")), MemoryAction::review(QStringLiteral("keep")),
          MemoryAction::forget(), MemoryAction::restore()}) {
        expectCases({
            {"memory without an id", act(action, R"({"revision": 3})"), reload},
            {"memory id that is not a UUID", act(action, R"({"id": "m-1"})", project), reload},
        });
    }
}

TEST(MemoryActionTest, RemembersATrimmedTextOfUpTo4000Characters)
{
    // Three emoji held together by two zero-width joiners: one character to a reader, but five
    // code points and eight UTF-16 units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // 3,999 letters and the emoji make 4,000 characters as a reader counts them, yet size() is
    // 4,007. A limit measured by size() would refuse this text.
    const QString longest = QString(3999, QLatin1Char('a')) + family;
    // A new memory sends its content alone, as there is no revision to name yet.
    auto remembered = [](const QString& path, const QString& content) {
        return post(path, QJsonObject{{QStringLiteral("content"), content}});
    };
    // Trimming comes before counting: the longest text passes with two spaces and a line break
    // around it, while one more letter makes 4,001 and is refused. A text that trims to nothing
    // gets the same refusal as one that is too long. An edit adds the revision it was based on.
    expectCases({
        {"personal", act(MemoryAction::create(QStringLiteral(" \n Likes tea\n"))),
         remembered(QStringLiteral("/api/memories"), QStringLiteral("Likes tea"))},
        {"in a project, without reading the memory",
         act(MemoryAction::create(QStringLiteral("Uses Go")), "{}", project),
         remembered(projectMemories, QStringLiteral("Uses Go"))},
        {"4,000 characters, one of them several code points",
         act(MemoryAction::create(QStringLiteral("  ") + longest + QStringLiteral("\n"))),
         remembered(QStringLiteral("/api/memories"), longest)},
        {"4,001 characters", act(MemoryAction::create(longest + QLatin1Char('b'))), badText},
        {"only white space", act(MemoryAction::create(QStringLiteral(" \n\t "))), badText},
        {"edit", act(MemoryAction::edit(QStringLiteral(" Likes green tea "))),
         Change{memoryPath,
                QStringLiteral("PATCH"),
                json(R"({"content": "Likes green tea", "revision": 3})"),
                {}}},
        {"edit a memory without a whole revision",
         act(MemoryAction::edit(QStringLiteral("Tea")), unversioned),
         Change{memoryPath,
                QStringLiteral("PATCH"),
                json(R"({"content": "Tea", "revision": 1})"),
                {}}},
        {"edit to 4,001 characters", act(MemoryAction::edit(QString(4001, QLatin1Char('a')))),
         badText},
        {"edit to white space", act(MemoryAction::edit(QStringLiteral("\n"))), badText},
    });
}

TEST(MemoryActionTest, AnswersAReviewWithAnyKnownWord)
{
    // The second memory's revision goes along for replace, keep_newer and keep_older, with the
    // same fallback to 1. Merging without a second memory leaves the key out instead of sending a
    // default. keep_both and dismiss do not send it even when the other memory is at hand. Answers
    // match by exact case, and a button's label is not accepted in place of its word.
    expectCases({
        {"replace with the other memory",
         act(MemoryAction::review(QStringLiteral("replace")), memory, std::nullopt, other),
         reviewed(R"({"action": "replace", "revision": 3, "otherRevision": 9})")},
        {"keep_newer",
         act(MemoryAction::review(QStringLiteral("keep_newer")), memory, std::nullopt, other),
         reviewed(R"({"action": "keep_newer", "revision": 3, "otherRevision": 9})")},
        {"keep_older with an unversioned other memory",
         act(MemoryAction::review(QStringLiteral("keep_older")), memory, std::nullopt, unversioned),
         reviewed(R"({"action": "keep_older", "revision": 3, "otherRevision": 1})")},
        {"merge without the other memory", act(MemoryAction::review(QStringLiteral("merge"))),
         reviewed(R"({"action": "merge", "revision": 3})")},
        {"keep_both never sends the other revision",
         act(MemoryAction::review(QStringLiteral("keep_both")), memory, std::nullopt, other),
         reviewed(R"({"action": "keep_both", "revision": 3})")},
        {"dismiss",
         act(MemoryAction::review(QStringLiteral("dismiss")), memory, std::nullopt, other),
         reviewed(R"({"action": "dismiss", "revision": 3})")},
        {"forget", act(MemoryAction::review(QStringLiteral("forget")), unversioned),
         reviewed(R"({"action": "forget", "revision": 1})")},
        {"keep", act(MemoryAction::review(QStringLiteral("keep"))),
         reviewed(R"({"action": "keep", "revision": 3})")},
        {"in a project", act(MemoryAction::review(QStringLiteral("keep")), memory, project),
         post(projectMemories + QStringLiteral("/6f7a8b9c-0d1e-4f2a-8b3c-4d5e6f7a8b9c/review"),
              json(R"({"action": "keep", "revision": 3})"))},
        {"unknown word", act(MemoryAction::review(QStringLiteral("archive"))), noOption},
        {"word in capitals", act(MemoryAction::review(QStringLiteral("Keep"))), noOption},
        {"a label instead of the word", act(MemoryAction::review(QStringLiteral("Keep both"))),
         noOption},
    });
}

TEST(MemoryActionTest, ForgetsAtTheRevisionAndRestoresWithoutOne)
{
    // Forgetting has no body, so the revision travels as a query item and is therefore a string.
    // Restoring names no revision at all.
    expectCases({
        {"forget", act(MemoryAction::forget()),
         Change{memoryPath,
                QStringLiteral("DELETE"),
                std::nullopt,
                {{QStringLiteral("revision"), QStringLiteral("3")}}}},
        {"forget an unversioned memory", act(MemoryAction::forget(), unversioned),
         Change{memoryPath,
                QStringLiteral("DELETE"),
                std::nullopt,
                {{QStringLiteral("revision"), QStringLiteral("1")}}}},
        {"restore", act(MemoryAction::restore()),
         Change{memoryPath + QStringLiteral("/restore"), QStringLiteral("POST"), std::nullopt, {}}},
    });
}

TEST(MemoryActionTest, OffersTheAnswersOfEachReason)
{
    using Choices = QList<MemoryAction::Choice>;
    const auto choice = [](const char* action, const char* label) {
        return MemoryAction::Choice{QString::fromLatin1(action), QString::fromLatin1(label)};
    };
    // Maps the reason of a review to its answers. The answers are lists, so their order counts:
    // "forget" and "report" offer the same two words the other way round. Labels depend on the
    // reason, as keep_both reads "Keep both" for an update but "Both are true" for a conflict. A
    // new word here must also be one that review() accepts, or choosing it would be refused.
    const QHash<QString, Choices> expected{
        {QStringLiteral("update"),
         {choice("replace", "Replace"), choice("keep_both", "Keep both"),
          choice("dismiss", "Dismiss")}},
        {QStringLiteral("conflict"),
         {choice("keep_newer", "Keep the newer"), choice("keep_older", "Keep the older"),
          choice("keep_both", "Both are true")}},
        {QStringLiteral("duplicate"), {choice("merge", "Merge"), choice("keep_both", "Keep both")}},
        {QStringLiteral("forget"), {choice("forget", "Forget"), choice("keep", "Keep")}},
        {QStringLiteral("report"), {choice("keep", "Keep"), choice("forget", "Forget")}},
    };
    EXPECT_EQ(MemoryAction::choices(), expected);
}

TEST(MemoryActionTest, TitlesAReviewCardByItsReason)
{
    // A reason with its own title wins over byAgent, as the update and forget rows show. For
    // "report", an unknown reason or none, byAgent decides between the last two titles, and only a
    // JSON true counts: the string "true" still gives "Keep this?".
    const std::pair<const char*, const char*> rows[] = {
        {R"({"reason": "update", "byAgent": true})", "Update this memory?"},
        {R"({"reason": "conflict"})", "These two disagree"},
        {R"({"reason": "duplicate"})", "Same thing twice"},
        {R"({"reason": "forget", "byAgent": true})", "Still true?"},
        {R"({"reason": "report", "byAgent": true})", "An agent reported this"},
        {R"({"reason": "report"})", "Keep this?"},
        {R"({"reason": "stale", "byAgent": true})", "An agent reported this"},
        {R"({"byAgent": true})", "An agent reported this"},
        {R"({"byAgent": "true"})", "Keep this?"},
        {R"({})", "Keep this?"},
    };
    for (const auto& [item, title] : rows)
        EXPECT_EQ(MemoryAction::title(record(item)), QString::fromUtf8(title)) << item;
}

} // namespace

} // namespace MemoryActionTestLocal
