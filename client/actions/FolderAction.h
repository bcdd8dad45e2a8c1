#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>

// The requests on one registered folder of a computer: how one project may use it, and
// turning off its App control or Tavro delegation grant. Grants are never turned on here.
class FolderAction
{
public:
    // `entry` is the folder's entry for one project; `policy` is "allow", "ask" or "deny".
    static FolderAction project(Record entry, QString policy);
    static FolderAction turnOffAppControl();
    static FolderAction turnOffTavro();

    Change change(const Record& folder) const;

    friend bool operator==(const FolderAction&, const FolderAction&) = default;

private:
    enum class Kind
    {
        Project,
        TurnOffAppControl,
        TurnOffTavro
    };

    explicit FolderAction(Kind kind) : m_kind(kind) {}

    Change projectChange(const QString& path) const;

    Kind m_kind;
    Record m_entry;
    QString m_policy;
};
