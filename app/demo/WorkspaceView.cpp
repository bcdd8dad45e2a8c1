/*
 * Holds the demo's state and tells the views when it changes. The setters store the new value
 * before they emit, so a slot reads the new state, and they return without a signal when nothing
 * changed, so a view that writes back what it was just told starts no loop. Sessions are found by
 * id on each call.
 */
#include "app/demo/WorkspaceView.h"

using VelquarinClient::Session;

WorkspaceView::WorkspaceView(QObject* parent) : QObject(parent)
{}

void WorkspaceView::setSelection(std::optional<QUuid> selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void WorkspaceView::setCompactColumn(Column column)
{
    if (m_compactColumn == column)
        return;
    m_compactColumn = column;
    Q_EMIT compactColumnChanged();
}

// The pointer leads into the workspace's own list, so don't keep it across a call that adds a
// session.
const Session* WorkspaceView::selectedSession() const
{
    if (!m_selection)
        return nullptr;
    for (const Session& session : m_workspace.sessions)
        if (session.id == *m_selection)
            return &session;
    return nullptr;
}

QString WorkspaceView::draft(const QUuid& session) const
{
    for (const Session& each : m_workspace.sessions)
        if (each.id == session)
            return each.draft;
    return {};
}

void WorkspaceView::setDraft(const QUuid& session, const QString& draft)
{
    Session* found = find(session);
    if (!found || found->draft == draft)
        return;
    found->draft = draft;
    Q_EMIT workspaceChanged();
}

void WorkspaceView::startSession()
{
    const QUuid started = m_workspace.startSession();
    Q_EMIT workspaceChanged();
    // Selecting comes after workspaceChanged, so the sidebar already has a row for the new session
    // when selectionChanged arrives.
    setSelection(started);
    setCompactColumn(Column::detail);
}

bool WorkspaceView::send(const QUuid& session)
{
    if (!m_workspace.send(session))
        return false;
    Q_EMIT workspaceChanged();
    return true;
}

void WorkspaceView::appeared()
{
    if (!m_selection && !m_workspace.sessions.isEmpty())
        setSelection(m_workspace.sessions.first().id);
}

Session* WorkspaceView::find(const QUuid& session)
{
    for (Session& each : m_workspace.sessions)
        if (each.id == session)
            return &each;
    return nullptr;
}
