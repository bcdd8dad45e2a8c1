#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/team/TeamRequest.h"
#include "client/actions/AccessChoice.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// One coworker's access rules: what it may do without asking, per permission in a fixed
// order. Every write ends in a reload, so the rows always show the server's rules; a refusal
// or failure is shown after that reload.
class CoworkerAccess : public QObject
{
    Q_OBJECT

public:
    struct Asking
    {
        Record line;
        AccessChoice choice;
    };

    CoworkerAccess(TeamRequest request, QString id, QObject* parent = nullptr);

    const QString& id() const { return m_id; }
    const Record& access() const { return m_access; }
    ScreenActivity& activity() const { return *m_activity; }
    // The choice waiting for the person's confirmation; present while the dialog is open.
    const std::optional<Asking>& asking() const { return m_asking; }
    void closeAsking();

    QString name() const;
    // The lines to show, one per known permission, in the display order.
    QList<Record> lines() const;
    static QStringList order();
    static QString title(const QString& permission);
    // What a line's menu shows for the rule in force.
    static QString menuLabel(const Record& line);
    // "<name> can <title> without asking you first. …"
    QString askingWords() const;

    QCoro::Task<void> load();
    void reload();
    void choose(const Record& line, const AccessChoice& choice);
    QCoro::Task<void> write(Record line, AccessChoice choice, bool confirmed);
    void startWrite(const Record& line, const AccessChoice& choice, bool confirmed);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> send(Record line, AccessChoice choice, bool confirmed);

    TeamRequest m_request;
    QString m_id;
    Record m_access;
    ScreenActivity* m_activity;
    std::optional<Asking> m_asking;
    quint64 m_loads = 0;
};
