#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <qcorotask.h>

class ChatList;

// The list of the account's connected computers, as the account's lists hold them. It loads
// nothing by itself; a refresh reloads the account's lists, whose failures the lists report.
class ComputersView : public QObject
{
    Q_OBJECT

public:
    explicit ComputersView(ChatList& list, QObject* parent = nullptr);

    const QList<Record>& devices() const;

    QCoro::Task<void> refresh();
    // Each call starts a refresh of its own.
    void startRefresh();

Q_SIGNALS:
    void changed();

private:
    ChatList& m_list;
};
