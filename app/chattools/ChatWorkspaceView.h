#pragma once

#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QObject>

// The entry to everything of one conversation besides its messages: the file view that fits
// the kind of chat, its goal, workers and checks, and its server page. Sends nothing itself.
class ChatWorkspaceView : public QObject
{
    Q_OBJECT

public:
    enum class FileLink
    {
        none,
        // A Voda session's changes and files on its computer.
        sessionFiles,
        // The server workspace of an agent chat, with transfers.
        workspaceFiles,
    };

    explicit ChatWorkspaceView(Record chat, QObject* parent = nullptr);

    const Record& chat() const { return m_chat; }
    QString title() const;
    // A Voda session wins over the mode.
    FileLink fileLink() const;
    ServerPage page() const;

    bool tools() const { return m_tools; }
    void setTools(bool tools);

Q_SIGNALS:
    void changed();

private:
    Record m_chat;
    bool m_tools = false;
};
