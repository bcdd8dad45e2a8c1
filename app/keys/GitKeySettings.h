#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <qcorotask.h>

// The Git keys page: the keys the person can see, and a new key, personal or for a project the
// person owns.
class GitKeySettings : public QObject
{
    Q_OBJECT

public:
    explicit GitKeySettings(KeysRequest context, QObject* parent = nullptr);

    const KeysRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    const QList<Record>& keys() const { return m_keys; }
    // "No Git keys yet." shows: nothing loaded and nothing loading.
    bool showsEmpty() const { return m_keys.isEmpty() && !busy(); }
    // The second line of a key's row.
    static QString detail(const Record& key);

    const QString& name() const { return m_name; }
    void setName(QString name);
    // Empty for personal, else a project's id.
    QString project() const;
    void setProject(QString project);
    // The projects a new key may be bound to: those the person owns, in the workspace's order.
    QList<Record> owned() const;
    bool canCreate() const;

    void reload();
    void startCreate();
    QCoro::Task<void> load(bool keeping = false);
    QCoro::Task<void> create();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> send();

    KeysRequest m_context;
    ScreenActivity m_activity;
    NewestLoad m_loads;
    QList<Record> m_keys;
    QString m_name;
    QString m_project;
};
