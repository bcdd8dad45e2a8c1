#pragma once

#include "client/stores/AlertLedger.h"

#include <QPointer>
#include <optional>

class Preferences;
class Workspace;

// Where the background alerts keep their state: the workspace of the signed-in account (not
// kept alive by this) and the alert ledger under "background-alerts", whose presence means the
// alerts are on. Nothing is cached: every read decodes what is stored, so a change by any path
// is seen at the next read.
class BackgroundAlertStore
{
public:
    explicit BackgroundAlertStore(Preferences& preferences) : m_preferences(preferences) {}

    Workspace* workspace() const;
    void setWorkspace(Workspace* workspace);

    // Absent when nothing readable is stored; an unreadable value stays where it is.
    std::optional<AlertLedger> ledger() const;
    // Absent removes the key. Whether it was saved.
    bool setLedger(const std::optional<AlertLedger>& ledger);
    bool enabled() const { return ledger().has_value(); }

private:
    Preferences& m_preferences;
    QPointer<Workspace> m_workspace;
};
