/*
 * Works out from one chat record the title, file view and server page that the workspace sheet
 * offers, and holds the flag that asks for the chat tools. The record stays as constructed, so
 * only the flag emits changed.
 */
#include "app/chattools/ChatWorkspaceView.h"

ChatWorkspaceView::ChatWorkspaceView(Record chat, QObject* parent)
    : QObject(parent), m_chat(std::move(chat))
{}

QString ChatWorkspaceView::title() const
{
    return m_chat.isVoda() ? QStringLiteral("Voda session") : QStringLiteral("Workspace and tools");
}

ChatWorkspaceView::FileLink ChatWorkspaceView::fileLink() const
{
    if (m_chat.isVoda())
        return FileLink::sessionFiles;
    if (m_chat.text(QStringLiteral("mode")) == QLatin1String("agent"))
        return FileLink::workspaceFiles;
    return FileLink::none;
}

ServerPage ChatWorkspaceView::page() const
{
    return ServerPage(m_chat.isVoda() ? ServerPage::Kind::VodaChat : ServerPage::Kind::Chat,
                      m_chat.id());
}

void ChatWorkspaceView::setTools(bool tools)
{
    // Setting the same value again emits nothing, so the flag must go back to false before the
    // tools can be asked for again.
    if (tools == m_tools)
        return;
    m_tools = tools;
    Q_EMIT changed();
}
