#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>

// The requests of the project screens: answer an invitation, change the name and shared
// instructions, invite by e-mail, remove a member or leave, hand over ownership, and switch a
// project skill on or off.
class ProjectAction
{
public:
    static ProjectAction invitation(bool accept);
    // `instructions` are sent exactly as typed.
    static ProjectAction edit(QString name, QString instructions);
    static ProjectAction invite(QString email);
    // Removing oneself is leaving the project.
    static ProjectAction remove(Record member);
    static ProjectAction transfer(Record member);
    static ProjectAction skill(QString name, bool enabled);

    // `project` as last loaded (for an invitation: the invitation); `actor` is the signed-in
    // person's account id.
    Change change(const Record& project, const QString& actor) const;

    friend bool operator==(const ProjectAction&, const ProjectAction&) = default;

private:
    enum class Kind
    {
        Invitation,
        Edit,
        Invite,
        Remove,
        Transfer,
        Skill
    };

    explicit ProjectAction(Kind kind) : m_kind(kind) {}

    Change invitationChange(const Record& invitation) const;
    Change removeChange(const QString& path, const QString& actor, bool owner) const;

    Kind m_kind;
    bool m_on = false;
    QString m_text;
    QString m_instructions;
    Record m_member;
};
