#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <QSet>
#include <qcorotask.h>

// The new-key form: name, daily token limit, expiry and models; a creation whose secret checks
// out turns the form into the secret's one-time view. The secret lives only in this object.
class ApiKeyForm : public QObject
{
    Q_OBJECT

public:
    // Awaited after every creation attempt; the page reloads its list.
    using Callback = std::function<QCoro::Task<void>()>;

    ApiKeyForm(KeysRequest context, QList<Record> models, Callback finished,
               QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    bool sending() const { return m_sending; }

    const QString& name() const { return m_name; }
    void setName(QString name);
    const QString& cap() const { return m_cap; }
    void setCap(QString cap);
    qint64 expiry() const { return m_expiry; }
    void setExpiry(qint64 days);
    bool allModels() const { return m_allModels; }
    void setAllModels(bool all);
    // The models offered: the available ones, as (id, label).
    QList<std::pair<QString, QString>> offered() const;
    bool chosen(const QString& id) const { return m_chosen.contains(id); }
    void choose(const QString& id, bool on);

    // The verified secret of the new key; once set, the form shows it instead of its fields.
    const std::optional<QString>& secret() const { return m_secret; }
    // Forgets the secret (the sheet closes).
    void forget();

    void startCreate();
    QCoro::Task<void> create();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> send();

    KeysRequest m_context;
    QList<Record> m_models;
    Callback m_finished;
    ScreenActivity m_activity;
    bool m_sending = false;
    QString m_name;
    QString m_cap;
    qint64 m_expiry = 0;
    bool m_allModels = true;
    QSet<QString> m_chosen;
    std::optional<QString> m_secret;
};
