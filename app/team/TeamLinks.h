#pragma once

#include "client/api/Record.h"

#include <QString>

class ScreenRegistry;
class Workspace;

// The screens of the skills area that the team screens lead to. That area builds on this one,
// so it registers them under these names: the learned skills and team management as native
// screens of their server pages (for a PageRequest), a coworker's routines and the review of
// one skill for the requests below.
namespace TeamLinks {

inline QString skillsPage()
{
    return QStringLiteral("skills-page");
}

inline QString managePage()
{
    return QStringLiteral("manage-page");
}

} // namespace TeamLinks

struct CoworkerRoutinesRequest
{
    static QString screen() { return QStringLiteral("coworker-routines"); }

    Workspace& workspace;
    const ScreenRegistry& screens;
    Record agent;
};

// The review closes its own sheet once its draft is discarded.
struct SkillReviewRequest
{
    static QString screen() { return QStringLiteral("skill-review"); }

    Workspace& workspace;
    const ScreenRegistry& screens;
    QString skill;
};
