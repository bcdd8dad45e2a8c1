/*
 * Turns a skill action into one request, after testing it against the record it is applied to.
 * change() checks the target's id, answers Draft itself because that target is a task, and hands
 * the other kinds to skillChange with the skill's path. The status and permission flags are read
 * from the given record, so the tests are only as fresh as that record.
 */
#include "client/actions/SkillAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

// A draft version carries a revision of 64 characters; anything else is not editable here.
bool editableDraft(const Record& skill)
{
    // Only the length of the revision is tested, not which characters it holds.
    return skill.text(QStringLiteral("status")) == QLatin1String("draft") &&
           TextRules::graphemeCount(skill.text(QStringLiteral("revision"))) == 64;
}

// Sent as the text it was read as: the revision is a digest, not a count.
QJsonObject revisionGuard(const Record& skill)
{
    return QJsonObject{
        {QStringLiteral("expectedRevision"), skill.text(QStringLiteral("revision"))}};
}

} // namespace

SkillAction SkillAction::save(QString text)
{
    SkillAction action(Kind::Save);
    action.m_text = std::move(text);
    return action;
}

SkillAction SkillAction::enable(bool on)
{
    SkillAction action(Kind::Enable);
    action.m_on = on;
    return action;
}

SkillAction SkillAction::draft()
{
    return SkillAction(Kind::Draft);
}

SkillAction SkillAction::activate()
{
    return SkillAction(Kind::Activate);
}

SkillAction SkillAction::discard()
{
    return SkillAction(Kind::Discard);
}

Change SkillAction::change(const Record& target) const
{
    const QString id = ActionKit::uuidSegment(target.text(QStringLiteral("id")),
                                              QStringLiteral("Skill unavailable."));
    if (m_kind == Kind::Draft) {
        // Task records say "completed"; "complete" is kept for the older word.
        const QString state = target.text(QStringLiteral("state"));
        require(state == QLatin1String("completed") || state == QLatin1String("complete"),
                QStringLiteral("Only a completed task can be saved as a skill."));
        // The request has no body; the task's id in the path says what to draft from.
        return Change::post(QStringLiteral("/api/agent-tasks/") + id +
                            QStringLiteral("/skill-draft"));
    }
    return skillChange(target, QStringLiteral("/api/agent-skills/") + id);
}

Change SkillAction::skillChange(const Record& skill, const QString& path) const
{
    switch (m_kind) {
    case Kind::Draft:
        break;
    case Kind::Save: {
        // Three conditions share one refusal: an editable draft, the right to edit, and text that
        // is not blank. Blankness is judged on a trimmed copy, while m_text is sent untouched.
        require(editableDraft(skill) && ActionKit::isTrue(skill, QStringLiteral("canEdit")) &&
                    !TextRules::trimmed(m_text).isEmpty(),
                QStringLiteral("Only a draft you can edit is saved."));
        QJsonObject body = revisionGuard(skill);
        body.insert(QStringLiteral("body"), m_text);
        return Change::patch(path, body);
    }
    case Kind::Enable: {
        // Switching off needs the same active status and canActivate flag as switching on.
        require(skill.text(QStringLiteral("status")) == QLatin1String("active") &&
                    ActionKit::isTrue(skill, QStringLiteral("canActivate")),
                QStringLiteral("The project owner manages this skill."));
        const QJsonObject body{{QStringLiteral("enabled"), m_on}};
        const QString project = skill.text(QStringLiteral("projectId"));
        // The project decides both path and verb: a skill without one is posted to its own
        // "/enabled" path, a skill in a project is patched below that project.
        if (project.isEmpty())
            return Change::post(path + QStringLiteral("/enabled"), body);
        // The project's id gets its own UUID check because it becomes a path segment; the skill's
        // id already passed one in change().
        const QString projectPath =
            QStringLiteral("/api/projects/") +
            ActionKit::uuidSegment(project, QStringLiteral("Project unavailable.")) +
            QStringLiteral("/skills/") + skill.text(QStringLiteral("id"));
        return Change::patch(projectPath, body);
    }
    case Kind::Activate:
        require(editableDraft(skill) && ActionKit::isTrue(skill, QStringLiteral("canActivate")),
                QStringLiteral("The project owner must activate this draft."));
        return Change::post(path + QStringLiteral("/activate"), revisionGuard(skill));
    case Kind::Discard:
        // The flag alone decides here: unlike saving and activating, discarding neither tests the
        // status nor sends a revision.
        require(ActionKit::isTrue(skill, QStringLiteral("canDiscard")),
                QStringLiteral("This draft can\u2019t be discarded here."));
        return Change::remove(path);
    }
    // Draft never gets this far, as change() answers it first; the other kinds return or are
    // refused above.
    Q_UNREACHABLE();
}
