#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <qcorotask.h>

// The page of one Git key: its public half to copy, where and when it is used, its SSH
// connections, and its deletion. The key record stays the one the list opened it with.
class GitKeyView : public QObject
{
    Q_OBJECT

public:
    // `changed` runs after the key was deleted, before the page asks to leave (`leave`).
    using Callback = std::function<QCoro::Task<void>()>;

    GitKeyView(KeysRequest context, Record key, Callback changed, std::function<void()> leave,
               QObject* parent = nullptr);

    const KeysRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    // The record was removed on the server; the page only waits to close.
    bool gone() const { return m_gone; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    const Record& key() const { return m_key; }
    const QList<Record>& connections() const { return m_connections; }
    QString usedIn() const;
    QString lastUsed() const;
    bool canManage() const;
    // "user@host:port" of a connection's row.
    static QString address(const Record& connection);
    QString deleteTitle() const;

    // Puts the public key on the clipboard and says "Copied".
    void copyPublicKey();

    void reload();
    void startDelete();
    QCoro::Task<void> load();
    QCoro::Task<void> remove();

Q_SIGNALS:
    void changed();

private:
    void takeConnections(const Record& answer);
    QCoro::Task<void> sendDelete();

    KeysRequest m_context;
    Record m_key;
    Callback m_changed;
    std::function<void()> m_leave;
    ScreenActivity m_activity;
    bool m_gone = false;
    NewestLoad m_loads;
    QList<Record> m_connections;
};
