/*
 * Checks the requests that TeamRead builds for reading coworkers, and the refusals it returns in
 * their place. Each row gives expectCases a name, a lambda that builds the read and the change or
 * refusal expected from it. No request is sent here; only the built value is compared.
 */
#include "client/actions/TeamRead.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace TeamReadTestLocal {

using namespace Qt::StringLiterals;

// A well-formed UUID, so the rows using it get past the id check and show the path or body that is
// built.
const QString coworker = u"5b4a3928-1706-4f5e-8d4c-3b2a19081726"_s;
const QString refused = u"This coworker is not available."_s;

TEST(TeamReadTest, BuildsTheTeamReadsAndRefusesCoworkerIdsThatAreNoUuid)
{
    // The home read is a POST with no body, unlike the sharing read, which carries the id as
    // profileId in its JSON. The sharing read still refuses "a/b", so the id check does not depend
    // on the id landing in a path.
    expectCases({
        {"the lead agent's status", [] { return TeamRead::status(); }, get(u"/api/tavro/status"_s)},
        {"the coworkers", [] { return TeamRead::agents(); }, get(u"/api/agents"_s)},
        {"one coworker", [] { return TeamRead::agent(coworker); },
         get(u"/api/agents/"_s + coworker)},
        {"what it can see", [] { return TeamRead::sharing(coworker); },
         post(u"/api/agents/sharing"_s, QJsonObject{{u"profileId"_s, coworker}})},
        {"what deleting it takes", [] { return TeamRead::deletion(coworker); },
         get(u"/api/agents/"_s + coworker + u"/deletion"_s)},
        {"its access rules", [] { return TeamRead::accessRules(coworker); },
         get(u"/api/access/coworkers/"_s + coworker)},
        {"its home conversation", [] { return TeamRead::home(coworker); },
         Change{u"/api/agents/"_s + coworker + u"/home"_s, u"POST"_s, std::nullopt, {}}},
        {"a coworker id with a path in it", [] { return TeamRead::agent(u"../admin"_s); },
         Refusal{refused}},
        {"an empty coworker id", [] { return TeamRead::home({}); }, Refusal{refused}},
        {"a sharing read of no UUID", [] { return TeamRead::sharing(u"a/b"_s); }, Refusal{refused}},
        {"a deletion preview of no UUID", [] { return TeamRead::deletion(u"x"_s); },
         Refusal{refused}},
        {"access rules of no UUID", [] { return TeamRead::accessRules(u"?x=1"_s); },
         Refusal{refused}},
    });
}

} // namespace TeamReadTestLocal
