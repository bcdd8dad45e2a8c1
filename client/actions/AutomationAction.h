#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

// The requests on one saved automation: switch it on or off, cancel a queued run, run it now,
// delete it, or ask for a new webhook token.
class AutomationAction
{
public:
    static AutomationAction toggle(bool on);
    // `run` is one run of the automation as the server lists it.
    static AutomationAction cancel(Record run);
    static AutomationAction run();
    // Deletes the automation ("delete" is taken by the language).
    static AutomationAction remove();
    static AutomationAction newToken();

    Change change(const Record& automation) const;

    friend bool operator==(const AutomationAction&, const AutomationAction&) = default;

private:
    enum class Kind
    {
        Toggle,
        Cancel,
        Run,
        Remove,
        NewToken
    };

    explicit AutomationAction(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    bool m_on = false;
    Record m_run;
};
