#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The requests on learned skills: draft one from a completed task, save a draft's edited
// instructions, activate or discard the draft, and switch an active skill on or off.
class SkillAction
{
public:
    // Keeps `text` exactly as typed.
    static SkillAction save(QString text);
    static SkillAction enable(bool on);
    static SkillAction draft();
    static SkillAction activate();
    static SkillAction discard();

    // `target` is the completed task for draft(), the skill for every other action.
    Change change(const Record& target) const;

    friend bool operator==(const SkillAction&, const SkillAction&) = default;

private:
    enum class Kind
    {
        Save,
        Enable,
        Draft,
        Activate,
        Discard
    };

    explicit SkillAction(Kind kind) : m_kind(kind) {}

    Change skillChange(const Record& skill, const QString& path) const;

    Kind m_kind;
    QString m_text;
    bool m_on = false;
};
