/*
 * Builds the reads of learned skills: the list, which always asks for active skills too, and a
 * single skill by its checked id.
 */
#include "client/actions/SkillRead.h"

#include "client/actions/ActionKit.h"

namespace SkillRead {

Change skills()
{
    return Change::get(QStringLiteral("/api/agent-skills"),
                       {{QStringLiteral("includeActive"), QStringLiteral("true")}});
}

Change skill(const QString& id)
{
    return Change::get(QStringLiteral("/api/agent-skills/") +
                       ActionKit::uuidSegment(id, QStringLiteral("Skill unavailable.")));
}

} // namespace SkillRead
