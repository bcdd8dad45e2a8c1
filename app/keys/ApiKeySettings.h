#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <qcorotask.h>

// The personal API keys page: whether keys are allowed, the API's address, today's use, the
// keys, and their rotation and revocation. A rotated key's new secret is held only until its
// sheet closes.
class ApiKeySettings : public QObject
{
    Q_OBJECT

public:
    enum class Action
    {
        rotate,
        revoke
    };

    explicit ApiKeySettings(KeysRequest context, QObject* parent = nullptr);

    const KeysRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    bool loaded() const { return !m_overview.isEmpty(); }
    // The orange line when keys are off for this account.
    std::optional<QString> offText() const;
    QString baseUrl() const;
    QString today() const;
    QString keyCount() const;
    QList<Record> keys() const;
    QList<Record> models() const;
    bool canCreate() const;

    static QString usage(std::optional<qint64> charged, std::optional<qint64> cap);
    static QString keyLine(const Record& key);
    static QString keyUsage(const Record& key);

    void copyBaseUrl();

    // Rotate and Revoke wait for the confirmation.
    void ask(const Record& key, Action action);
    QString confirmTitle() const;
    QString confirmMessage() const;
    void confirm();

    // The new secret of a rotated key, while its sheet is open.
    const std::optional<QString>& secret() const { return m_secret; }
    void closeSecret();

    void reload();
    QCoro::Task<void> load(bool keeping = false);
    QCoro::Task<void> act(Record key, Action action);

Q_SIGNALS:
    void changed();
    void secretChanged();

private:
    struct Pending
    {
        Record key;
        Action action;
    };

    QCoro::Task<void> send(Record key, Action action);

    KeysRequest m_context;
    ScreenActivity m_activity;
    NewestLoad m_loads;
    Record m_overview;
    std::optional<Pending> m_pending;
    Action m_asked = Action::rotate;
    std::optional<QString> m_secret;
};
