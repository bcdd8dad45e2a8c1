#pragma once

#include "client/api/Change.h"

class Record;

// Archive, bring back, mute or delete one coworker.
class CoworkerAction
{
public:
    // True archives, false brings the coworker back.
    static CoworkerAction archive(bool archived);
    static CoworkerAction mute(bool muted);
    // Only a specialist can be deleted; `revision` is the one the person confirmed against.
    static CoworkerAction deleteCoworker(bool keepHomes, qint64 revision);

    Change change(const Record& coworker) const;

    friend bool operator==(const CoworkerAction&, const CoworkerAction&) = default;

private:
    enum class Kind
    {
        Archive,
        Mute,
        Delete
    };

    CoworkerAction(Kind kind, bool flag, qint64 revision = 0)
        : m_kind(kind), m_flag(flag), m_revision(revision)
    {}

    Kind m_kind;
    bool m_flag;
    qint64 m_revision;
};
