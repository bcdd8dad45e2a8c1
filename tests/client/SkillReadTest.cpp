/*
 * Checks the GET requests built for reading skills and routines, and the refusal for a skill id
 * that cannot go into a path. Nothing is sent: each case calls a builder and compares its result.
 */
#include "client/actions/SkillRead.h"
#include "client/actions/RoutineRead.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace SkillReadTestLocal {

using namespace Qt::StringLiterals;

const QString skill = u"8d7c6b5a-4938-4271-a6b5-c4d3e2f1a0b9"_s;
const QString coworker = u"5b4a3928-1706-4f5e-8d4c-3b2a19081726"_s;
const QString refused = u"Skill unavailable."_s;

TEST(SkillReadTest, BuildsTheSkillAndRoutineReadsAndRefusesSkillIdsThatAreNoUuid)
{
    // A skill id becomes part of the path, so "../admin" and an empty id are refused. A coworker
    // id becomes a query value and is not checked: "a&b" stays unescaped in the Change.
    expectCases({
        {"every skill, finished ones included", [] { return SkillRead::skills(); },
         Change{u"/api/agent-skills"_s, u"GET"_s, std::nullopt, {{u"includeActive"_s, u"true"_s}}}},
        {"one version", [] { return SkillRead::skill(skill); },
         get(u"/api/agent-skills/"_s + skill)},
        {"a version id with a path in it", [] { return SkillRead::skill(u"../admin"_s); },
         Refusal{refused}},
        {"an empty version id", [] { return SkillRead::skill({}); }, Refusal{refused}},
        {"every routine", [] { return RoutineRead::all(); }, get(u"/api/agent-routines"_s)},
        {"one coworker's routines", [] { return RoutineRead::of(coworker); },
         Change{u"/api/agent-routines"_s, u"GET"_s, std::nullopt, {{u"profileId"_s, coworker}}}},
        {"a coworker id goes into the query as given", [] { return RoutineRead::of(u"a&b"_s); },
         Change{u"/api/agent-routines"_s, u"GET"_s, std::nullopt, {{u"profileId"_s, u"a&b"_s}}}},
    });
}

} // namespace SkillReadTestLocal
