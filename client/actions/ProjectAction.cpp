/*
 * Builds the requests of the project screens and checks first that the signed-in person may make
 * them. Factories store the kind with its arguments; m_text holds a project name, an e-mail or a
 * skill name depending on the kind. change() sends invitations off first, since their record is
 * not a project, then works out ownership. Removing a member has its own rule, so it branches off
 * before the owner check that guards all the remaining kinds.
 */
#include "client/actions/ProjectAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/PathSegment.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

// The role must be exactly "member", so a record of the owner does not pass. Both removal and
// hand-over depend on that.
bool isMember(const Record& member)
{
    return TextRules::isUuid(member.id()) &&
           member.text(QStringLiteral("role")) == QLatin1String("member");
}

} // namespace

ProjectAction ProjectAction::invitation(bool accept)
{
    ProjectAction action(Kind::Invitation);
    action.m_on = accept;
    return action;
}

ProjectAction ProjectAction::edit(QString name, QString instructions)
{
    ProjectAction action(Kind::Edit);
    action.m_text = std::move(name);
    action.m_instructions = std::move(instructions);
    return action;
}

ProjectAction ProjectAction::invite(QString email)
{
    ProjectAction action(Kind::Invite);
    action.m_text = std::move(email);
    return action;
}

ProjectAction ProjectAction::remove(Record member)
{
    ProjectAction action(Kind::Remove);
    action.m_member = std::move(member);
    return action;
}

ProjectAction ProjectAction::transfer(Record member)
{
    ProjectAction action(Kind::Transfer);
    action.m_member = std::move(member);
    return action;
}

ProjectAction ProjectAction::skill(QString name, bool enabled)
{
    ProjectAction action(Kind::Skill);
    action.m_text = std::move(name);
    action.m_on = enabled;
    return action;
}

Change ProjectAction::change(const Record& project, const QString& actor) const
{
    // Must come before the checks below: an invitation needs no actor, and its project is found
    // under projectId rather than the record's own id.
    if (m_kind == Kind::Invitation)
        return invitationChange(project);

    const QString unavailable = QStringLiteral("Project unavailable.");
    // An empty actor must not get further, or it could equal an empty ownerId and count as the
    // owner.
    require(!actor.isEmpty(), unavailable);
    const QString path =
        QStringLiteral("/api/projects/") + ActionKit::uuidSegment(project.id(), unavailable);
    // A record from before a hand-over still says "owner"; only the owner's id settles it.
    const bool owner = project.text(QStringLiteral("role")) == QLatin1String("owner") &&
                       project.text(QStringLiteral("ownerId")) == actor;
    // Has to stay above the owner check, or an ordinary member could not leave the project.
    if (m_kind == Kind::Remove)
        return removeChange(path, actor, owner);
    require(owner, QStringLiteral("Only the project owner can make this change."));

    switch (m_kind) {
    case Kind::Edit: {
        const QString name = TextRules::trimmed(m_text);
        // Only the name is trimmed and required; the instructions may be empty, which clears them.
        require(!name.isEmpty(), QStringLiteral("Enter a project name."));
        return Change::patch(path, QJsonObject{{QStringLiteral("name"), name},
                                               {QStringLiteral("instructions"), m_instructions}});
    }
    case Kind::Invite: {
        const QString email = TextRules::trimmed(m_text);
        require(email.contains(QLatin1Char('@')), QStringLiteral("Enter an account email."));
        return Change::post(path + QStringLiteral("/members"),
                            QJsonObject{{QStringLiteral("email"), email}});
    }
    case Kind::Transfer:
        // Ownership can go only to someone whose membership is active; a member record with
        // another status is refused.
        require(isMember(m_member) &&
                    m_member.text(QStringLiteral("status")) == QLatin1String("active"),
                QStringLiteral("Choose an active project member."));
        return Change::post(path + QStringLiteral("/owner"),
                            QJsonObject{{QStringLiteral("userId"), m_member.id()}});
    case Kind::Skill: {
        const QString invalid = QStringLiteral("Invalid skill.");
        // A slash or ".." would let the name point at another path, so both are refused before the
        // segment is made. This also rejects a name like "a..b".
        require(!m_text.contains(QLatin1Char('/')) && !m_text.contains(QLatin1String("..")),
                invalid);
        // The name is one path segment, whatever it holds.
        return Change::patch(path + QStringLiteral("/skills/") + pathSegment(m_text, invalid),
                             QJsonObject{{QStringLiteral("enabled"), m_on}});
    }
    case Kind::Invitation:
    case Kind::Remove:
        break;
    }
    Q_UNREACHABLE();
}

Change ProjectAction::invitationChange(const Record& invitation) const
{
    const QString path =
        QStringLiteral("/api/project-invitations/") +
        ActionKit::uuidSegment(invitation.text(QStringLiteral("projectId")),
                               QStringLiteral("Invitation is no longer available."));
    // Accepting posts to a subpath; declining deletes the invitation itself.
    if (m_on)
        return Change::post(path + QStringLiteral("/accept"));
    return Change::remove(path);
}

Change ProjectAction::removeChange(const QString& path, const QString& actor, bool owner) const
{
    const QString refusal = QStringLiteral("Only owners can remove other members.");
    // For actor A who is not the owner, the member record of A passes and that of B is refused. An
    // owner may remove both, but not a record whose role is "owner".
    const QString id = ActionKit::uuidSegment(m_member.id(), refusal);
    // Nobody removes the owner; anyone may leave.
    require(isMember(m_member) && (id == actor || owner), refusal);
    return Change::remove(path + QStringLiteral("/members/") + id);
}
