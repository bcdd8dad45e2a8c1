#pragma once

#include "client/api/Record.h"
#include "client/conversation/Controller.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class ChatList;
class OpenChat;

// The page of one connected computer: its folders, why no session can start there, and which
// folders may start one. Everything is read from the account's lists as they stand, so the page
// follows the computer while the live feed watches it (from appear() until disappear()).
class ComputerView : public QObject
{
    Q_OBJECT

public:
    ComputerView(const ChatList& list, OpenChat& openChat, Controller controller, QString id,
                 QObject* parent = nullptr);

    const QString& id() const { return m_id; }
    // The first listed computer with this id.
    std::optional<Record> computer() const;
    // The computer's name, or "Computer" when it is no longer listed.
    QString title() const;
    std::optional<QString> status() const;
    // The folders registered on this computer, in the list's order.
    QList<Record> folders() const;
    // App control on, sessions admitted, and the computer online and drivable from here.
    bool canStart(const Record& folder) const;

    void appear();
    void disappear();

Q_SIGNALS:
    void changed();

private:
    bool startsSessions() const;

    const ChatList& m_list;
    OpenChat& m_openChat;
    Controller m_controller;
    QString m_id;
};
