#pragma once

#include "client/api/Change.h"

#include <QString>

// The reads of the learned-skills screens: every skill the person can see, and one version of
// a skill. A skill id that is no UUID is refused with "Skill unavailable." before anything is
// sent.
namespace SkillRead {

// Finished versions are listed beside the drafts.
Change skills();
Change skill(const QString& id);

} // namespace SkillRead
