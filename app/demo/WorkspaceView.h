#pragma once

#include "client/conversation/DemoWorkspace.h"

#include <QObject>
#include <QUuid>
#include <optional>

// The offline demo: the sample workspace with its sessions, the selected session and, in a
// window too narrow for both, which column shows. Everything stays in memory and is gone when
// the person leaves the demo; nothing here touches the network.
class WorkspaceView : public QObject
{
    Q_OBJECT

public:
    enum class Column
    {
        sidebar,
        detail
    };

    explicit WorkspaceView(QObject* parent = nullptr);

    const DemoWorkspace& workspace() const { return m_workspace; }

    const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(std::optional<QUuid> selection);
    Column compactColumn() const { return m_compactColumn; }
    void setCompactColumn(Column column);
    // The selected session; null when nothing is selected or the id matches no session.
    const VelquarinClient::Session* selectedSession() const;

    // One session's composer text: empty for an unknown id, whose writes change nothing.
    QString draft(const QUuid& session) const;
    void setDraft(const QUuid& session, const QString& draft);

    // "New session": starts one, selects it and shows the detail column.
    void startSession();
    // Sends the session's draft; false when there was nothing to send.
    bool send(const QUuid& session);
    // The split view came on screen: the first session is selected when none is.
    void appeared();

Q_SIGNALS:
    // Sessions, titles, messages or drafts changed.
    void workspaceChanged();
    void selectionChanged();
    void compactColumnChanged();

private:
    VelquarinClient::Session* find(const QUuid& session);

    DemoWorkspace m_workspace;
    std::optional<QUuid> m_selection;
    Column m_compactColumn = Column::sidebar;
};
