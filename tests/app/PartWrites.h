#pragma once

#include "app/workspace/Workspace.h"

// Writes the workspace parts' fields directly, as otherwise only the parts themselves do: a
// test sets the state it starts from without driving the server.
class PartWrites
{
public:
    static void setDrafts(Workspace& workspace, Drafts::Map drafts)
    {
        workspace.drafts().setEntries(std::move(drafts));
    }
    static void setComposerEpoch(Workspace& workspace, QHash<QString, qint64> composerEpoch)
    {
        workspace.drafts().setComposerEpoch(std::move(composerEpoch));
    }
};
