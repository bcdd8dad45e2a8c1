/*
 * Pins which request each Board action builds from a work item, and which refusal it gives when
 * the item does not allow it. act() defers a call to change() with a fixed request key, and
 * expectCases compares the outcome with a Change or a Refusal. An item must first have a usable id
 * and revision, then the flag for the action in its "can" object. Most of the actions share one
 * control endpoint and differ by a word in the body; the others have their own path and message.
 */
#include "client/actions/BoardAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace BoardActionTestLocal {

namespace {

// The id here is the one in the item literals below; the expected paths match only while they
// agree.
const QString base = QStringLiteral("/api/work-items/00000000-0000-4000-8000-000000000007");

const Refusal refresh{QStringLiteral("Refresh the Board and try again.")};
const Refusal writeAnswer{QStringLiteral("Write an answer.")};
const Refusal gone{QStringLiteral("This action is no longer available.")};
const Refusal cannotMove{QStringLiteral("Only the project owner can move queued work.")};
const Refusal cannotStart{QStringLiteral("This offer can no longer be started.")};
const Refusal cannotDismiss{QStringLiteral("This offer can no longer be dismissed.")};
const Refusal cannotAsk{QStringLiteral("Only members can ask to stop this work.")};
const Refusal cannotMark{QStringLiteral("This result can no longer be marked.")};

// The revision 12 returns as expectedRevision in the bodies that carry one. The state matters only
// to moving an item to the front, which needs "queued" or "next" besides its flag.
const char* const everything = R"({"id": "00000000-0000-4000-8000-000000000007", "revision": 12,
    "state": "queued",
    "can": {"answer": true, "bump": true, "accept": true, "dismiss": true, "stop": true,
            "retry": true, "allowWrite": true, "continue": true, "askToStop": true,
            "notHelpful": true}})";
// Flags that are there but not JSON true.
const char* const nothing = R"({"id": "00000000-0000-4000-8000-000000000007", "revision": 12,
    "state": "queued",
    "can": {"answer": "true", "bump": 1, "accept": false, "dismiss": null, "stop": "yes",
            "retry": [true], "allowWrite": {}, "continue": 1, "askToStop": "true"}})";

// The lambda copies the action but only the pointer to the item text. That holds because the
// callers pass string literals, which live as long as the program.
auto act(BoardAction action, const char* item = everything)
{
    return [=] {
        return action.change(record(item), QStringLiteral("K-9"));
    };
}

// The word sent is not always the method's name: allowChanges() sends "allow_write",
// keepReadOnly() "deny_write" and proceed() "continue". An answer also carries text, so its case
// writes out the whole body.
Change controlled(const char* action)
{
    QJsonObject body{{QStringLiteral("action"), QString::fromUtf8(action)},
                     {QStringLiteral("expectedRevision"), 12},
                     {QStringLiteral("requestKey"), QStringLiteral("K-9")}};
    return post(base + QStringLiteral("/control"), body);
}

// Runs for the actions that send no revision too: starting or dismissing an offer is still refused
// when the item has none.
TEST(BoardActionTest, EveryActionNeedsTheItemsIdAndRevision)
{
    for (const BoardAction& action :
         {BoardAction::answer(QStringLiteral("yes")), BoardAction::front(3), BoardAction::start(),
          BoardAction::dismiss(), BoardAction::stop(), BoardAction::retry(),
          BoardAction::allowChanges(), BoardAction::keepReadOnly(), BoardAction::proceed(),
          BoardAction::askToStop(), BoardAction::notHelpful()}) {
        // Most of these items have no "can" object, so getting `refresh` shows that id and
        // revision are checked before the flags. The revision must be a whole JSON number: "12"
        // and 1.5 are refused, while 0 is accepted, as the last case of the next test shows by
        // getting past this check.
        expectCases({
            {"no id", act(action, R"({"revision": 1, "can": {"stop": true}})"), refresh},
            {"id that is not a UUID", act(action, R"({"id": "w-7", "revision": 1})"), refresh},
            {"no revision", act(action, R"({"id": "00000000-0000-4000-8000-000000000007"})"),
             refresh},
            {"revision as text",
             act(action, R"({"id": "00000000-0000-4000-8000-000000000007", "revision": "12"})"),
             refresh},
            {"fractional revision",
             act(action, R"({"id": "00000000-0000-4000-8000-000000000007", "revision": 1.5})"),
             refresh},
        });
    }
}

TEST(BoardActionTest, BuildsEachActionOnlyWhenItsFlagIsTrue)
{
    // The body is an empty object, with neither revision nor request key. Dismissing, asking to
    // stop and marking as not helpful use this form.
    const Change empty{QString(), QStringLiteral("POST"), QJsonObject{}, {}};
    // Captures by reference, so use it only inside this test, while `empty` exists.
    const auto emptyPost = [&](const char* path) {
        Change change = empty;
        change.path = base + QLatin1String(path);
        return change;
    };
    // With `nothing`, flags that are text, numbers, null, arrays or objects count as not set; its
    // missing notHelpful covers an absent flag. The text of an answer is judged before the flag,
    // so "\n\n" gives writeAnswer even where answering is not allowed. Working items cannot be
    // moved although their bump flag is true. The priority given to front() is sent unchanged, and
    // allowing changes and keeping read-only depend on the same allowWrite flag.
    expectCases({
        {"answer, trimmed", act(BoardAction::answer(QStringLiteral("\n Use v2. \n"))),
         post(base + QStringLiteral("/control"),
              json(R"({"action": "answer", "expectedRevision": 12, "requestKey": "K-9",
                       "text": "Use v2."})"))},
        {"an answer of line breaks, before the flag",
         act(BoardAction::answer(QStringLiteral("\n\n")), nothing), writeAnswer},
        {"answer without the flag", act(BoardAction::answer(QStringLiteral("ok")), nothing), gone},
        {"front", act(BoardAction::front(8)),
         Change{base + QStringLiteral("/priority"),
                QStringLiteral("PATCH"),
                json(R"({"priority": 8, "expectedRevision": 12})"),
                {}}},
        {"front of the next item",
         act(BoardAction::front(100),
             R"({"id": "00000000-0000-4000-8000-000000000007", "revision": 12, "state": "next",
                 "can": {"bump": true}})"),
         Change{base + QStringLiteral("/priority"),
                QStringLiteral("PATCH"),
                json(R"({"priority": 100, "expectedRevision": 12})"),
                {}}},
        {"front of working work",
         act(BoardAction::front(8),
             R"({"id": "00000000-0000-4000-8000-000000000007", "revision": 12,
                 "state": "working", "can": {"bump": true}})"),
         cannotMove},
        {"front without the flag", act(BoardAction::front(8), nothing), cannotMove},
        {"start sends only the key", act(BoardAction::start()),
         post(base + QStringLiteral("/accept"), json(R"({"requestKey": "K-9"})"))},
        {"start without the flag", act(BoardAction::start(), nothing), cannotStart},
        {"dismiss sends an empty object", act(BoardAction::dismiss()), emptyPost("/dismiss")},
        {"dismiss without the flag", act(BoardAction::dismiss(), nothing), cannotDismiss},
        {"stop", act(BoardAction::stop()), controlled("stop")},
        {"stop without the flag", act(BoardAction::stop(), nothing), gone},
        {"retry", act(BoardAction::retry()), controlled("retry")},
        {"retry without the flag", act(BoardAction::retry(), nothing), gone},
        {"allow changes", act(BoardAction::allowChanges()), controlled("allow_write")},
        {"allow changes without the flag", act(BoardAction::allowChanges(), nothing), gone},
        {"keep read-only", act(BoardAction::keepReadOnly()), controlled("deny_write")},
        {"keep read-only without the flag", act(BoardAction::keepReadOnly(), nothing), gone},
        {"proceed", act(BoardAction::proceed()), controlled("continue")},
        {"proceed without the flag", act(BoardAction::proceed(), nothing), gone},
        {"ask to stop sends an empty object", act(BoardAction::askToStop()),
         emptyPost("/ask-to-stop")},
        {"ask to stop without the flag", act(BoardAction::askToStop(), nothing), cannotAsk},
        {"not helpful sends an empty object", act(BoardAction::notHelpful()),
         emptyPost("/not-helpful")},
        {"not helpful without the flag", act(BoardAction::notHelpful(), nothing), cannotMark},
        {"no can object at all",
         act(BoardAction::stop(),
             R"({"id": "00000000-0000-4000-8000-000000000007", "revision": 0})"),
         gone},
    });
}

} // namespace

} // namespace BoardActionTestLocal
