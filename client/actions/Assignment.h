#pragma once

#include "client/api/Change.h"

#include <QList>
#include <QString>

class Record;

// The delegation form: a task for a coworker, done in a private session, by a specialist, or
// as Voda work on one of the person's computers inside a registered folder.
struct Assignment
{
    // A new form, with a fresh request key that stays until the delegation succeeds.
    Assignment();

    QString objective;
    // The success criteria, one per line.
    QString acceptance;
    // "private", "specialist" or "device_voda".
    QString destination = QStringLiteral("private");
    // For "device_voda": the registered folder to work in, and whether in a new Git worktree.
    QString folder;
    bool worktree = true;
    QString requestID;

    // `coworker` receives the task; `folders` and `computers` are the account's.
    Change change(const Record& coworker, const QList<Record>& folders,
                  const QList<Record>& computers) const;

    friend bool operator==(const Assignment&, const Assignment&) = default;
};
