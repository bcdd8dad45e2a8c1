#pragma once

#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class ChatList;
class ScreenRegistry;

// The "Tools" sheet: the rows the areas registered (ToolsRow), the work areas that are not
// conversations, every settings page and, for administrators, the server's administration. Rows
// come and go with the chat list's Voda feature and the account's administrator right.
class ToolsView : public QObject
{
    Q_OBJECT

public:
    // A row either pushes a screen onto the sheet's own stack or opens a server page in a
    // page sheet.
    struct Row
    {
        // The name the row is registered under.
        QString name;
        QString title;
        QString symbol;
        // Empty: no accessibility identifier.
        QString identifier;
        std::optional<ServerPage> page;
        // A page row whose page opens on the web.
        bool globe = false;
    };

    struct Section
    {
        QString title;
        QList<Row> rows;
    };

    ToolsView(const ChatList& chatList, Record account, const ScreenRegistry& screens,
              QObject* parent = nullptr);

    const ScreenRegistry& screens() const { return m_screens; }
    // The signed-in account as it is now.
    void setAccount(Record account);
    QList<Section> sections() const;

    // The page shown in a page sheet over the list.
    const std::optional<ServerPage>& page() const { return m_page; }
    void setPage(std::optional<ServerPage> page);

Q_SIGNALS:
    // The sections changed.
    void changed();
    void pageChanged();

private:
    const ChatList& m_chatList;
    Record m_account;
    const ScreenRegistry& m_screens;
    std::optional<ServerPage> m_page;
};
