/*
 * Passes ledger reads and writes straight to the preferences and hands out the workspace through a
 * weak pointer, which reads as null once that workspace is destroyed.
 */
#include "app/share/BackgroundAlertStore.h"

#include "app/workspace/Workspace.h"
#include "client/stores/Preferences.h"

Workspace* BackgroundAlertStore::workspace() const
{
    return m_workspace.data();
}

void BackgroundAlertStore::setWorkspace(Workspace* workspace)
{
    m_workspace = workspace;
}

std::optional<AlertLedger> BackgroundAlertStore::ledger() const
{
    return AlertLedger::stored(m_preferences);
}

bool BackgroundAlertStore::setLedger(const std::optional<AlertLedger>& ledger)
{
    if (ledger)
        return ledger->store(m_preferences);
    return m_preferences.remove(AlertLedger::settingsKey());
}
