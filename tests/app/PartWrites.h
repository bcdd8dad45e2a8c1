/*
 * Forwards a value from a test to one setter of one workspace part: `chatList()`, `openChat()`,
 * `delivery()` or `drafts()`. The functions are static and hold no state, so the workspace passed
 * in is the one thing they act on. Each makes a single setter call and touches no related field
 * itself, so a test that needs several fields to agree has to set each of them.
 */
#pragma once

#include "app/workspace/Workspace.h"

// Writes the workspace parts' fields directly, as otherwise only the parts themselves do: a
// test sets the state it starts from without driving the server.
class PartWrites
{
public:
    // The list comes by value and is moved on: a named list passed here is copied and stays intact
    // for later comparison, while a temporary or a moved list costs no deep copy.
    static void setChats(Workspace& workspace, QList<Record> chats)
    {
        workspace.chatList().setChats(std::move(chats));
    }
    static void setProjects(Workspace& workspace, QList<Record> projects)
    {
        workspace.chatList().setProjects(std::move(projects));
    }
    static void setModels(Workspace& workspace, QList<Record> models)
    {
        workspace.chatList().setModels(std::move(models));
    }
    static void setDefaults(Workspace& workspace, Record defaults)
    {
        workspace.chatList().setDefaults(std::move(defaults));
    }
    static void setVodaModels(Workspace& workspace, QList<Record> vodaModels)
    {
        workspace.chatList().setVodaModels(std::move(vodaModels));
    }
    static void setDevices(Workspace& workspace, QList<Record> devices)
    {
        workspace.chatList().setDevices(std::move(devices));
    }
    static void setFolders(Workspace& workspace, QList<Record> folders)
    {
        workspace.chatList().setFolders(std::move(folders));
    }
    // `std::move` on a bool is a plain copy; it keeps the same form as the container setters. The
    // same holds for the other flags and for `setFrameCount`.
    static void setVodaEnabled(Workspace& workspace, bool vodaEnabled)
    {
        workspace.chatList().setVodaEnabled(std::move(vodaEnabled));
    }
    static void setAdmissionOpen(Workspace& workspace, bool admissionOpen)
    {
        workspace.chatList().setAdmissionOpen(std::move(admissionOpen));
    }
    static void setHits(Workspace& workspace, QSet<QString> hits)
    {
        workspace.chatList().setHits(std::move(hits));
    }
    // Goes to the chat list; the open chat has a separate flag, written by `setHistoryLoading`.
    static void setLoading(Workspace& workspace, bool loading)
    {
        workspace.chatList().setLoading(std::move(loading));
    }
    static void setChecks(Workspace& workspace, QHash<QString, QUuid> checks)
    {
        workspace.chatList().setChecks(std::move(checks));
    }
    // From here to `setBusy` the target is the open chat, not the chat list.
    static void setStatus(Workspace& workspace, QString status)
    {
        workspace.openChat().setStatus(std::move(status));
    }
    static void setTimeline(Workspace& workspace, Transcript timeline)
    {
        workspace.openChat().setTimeline(std::move(timeline));
    }
    static void setHistoryLoading(Workspace& workspace, bool historyLoading)
    {
        workspace.openChat().setHistoryLoading(std::move(historyLoading));
    }
    static void setGeneration(Workspace& workspace, QUuid generation)
    {
        workspace.openChat().setGeneration(std::move(generation));
    }
    static void setFrameCount(Workspace& workspace, qint64 frameCount)
    {
        workspace.openChat().setFrameCount(std::move(frameCount));
    }
    static void setConnected(Workspace& workspace, bool connected)
    {
        workspace.openChat().setConnected(std::move(connected));
    }
    static void setBusy(Workspace& workspace, bool busy)
    {
        workspace.openChat().setBusy(std::move(busy));
    }
    // The outbox, `sending` and `waiting` are three separate writes to the delivery part; setting
    // one here passes nothing to the other two.
    static void setOutbox(Workspace& workspace, Outbox outbox)
    {
        workspace.delivery().setOutbox(std::move(outbox));
    }
    static void setSending(Workspace& workspace, QSet<QString> sending)
    {
        workspace.delivery().setSending(std::move(sending));
    }
    static void setWaiting(Workspace& workspace, QMap<QString, QString> waiting)
    {
        workspace.delivery().setWaiting(std::move(waiting));
    }
    // The one function whose name differs from its target: the map goes to `setEntries` of the
    // drafts part.
    static void setDrafts(Workspace& workspace, Drafts::Map drafts)
    {
        workspace.drafts().setEntries(std::move(drafts));
    }
    // Kept by the drafts part, beside the entries, and not by the open chat.
    static void setComposerEpoch(Workspace& workspace, QHash<QString, qint64> composerEpoch)
    {
        workspace.drafts().setComposerEpoch(std::move(composerEpoch));
    }
};
