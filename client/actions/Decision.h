#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;
struct ConsentPackage;

// An answer of the consent card of a waiting agent task.
class Decision
{
public:
    // Approve, and always allow this for the task's project; `revision` is the revision of the
    // project's remembered setting that the caller loaded.
    static Decision alwaysProject(qint64 revision);
    static Decision allow();
    // Decline; the task is cancelled.
    static Decision decline();
    // Approve, and remember the pending project permissions for the computer and folder.
    static Decision allowProjects();

    // Whether the card may offer this answer for this task and package.
    bool offered(const Record& task, const ConsentPackage& package) const;
    // `key` is the request key the caller keeps for this answer.
    Change change(const Record& task, const ConsentPackage& package, const QString& key) const;

    friend bool operator==(const Decision&, const Decision&) = default;

private:
    enum class Kind
    {
        AlwaysProject,
        Allow,
        Decline,
        AllowProjects
    };

    explicit Decision(Kind kind, qint64 revision = 0) : m_kind(kind), m_revision(revision) {}

    Kind m_kind;
    qint64 m_revision;
};
