#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/settings/ModelChoices.h"
#include "app/settings/SettingsRequest.h"
#include "client/actions/AccessAction.h"
#include "client/documents/ServerPage.h"

#include <QObject>
#include <optional>
#include <qcorotask.h>

// The "Access rules" page: what agents may do without asking, account-wide, per permission;
// the pause of every agent; how long unreviewed saved files stay; and a summary of coworkers,
// computers and places with rules of their own. Every change goes through AccessAction and is
// followed by a reload; nothing here reaches the workspace's error line.
class AccessSettings : public QObject
{
    Q_OBJECT

public:
    struct Group
    {
        QString title;
        QStringList permissions;
    };

    explicit AccessSettings(SettingsRequest context, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    const std::optional<Record>& overview() const { return m_overview; }
    static const QList<Group>& groups();

    bool adminOff() const;
    bool paused() const;
    QString autonomy() const;
    QString pauseFooter() const;
    QList<Record> coworkers() const;
    static QString summary(const Record& coworker);
    // The coworker's project and summary, the empty ones left out.
    static QString coworkerValue(const Record& coworker);
    // The first line of each of the group's permissions that has one.
    QList<Record> lines(const Group& group) const;
    static QString title(const QString& permission);
    // The inherited setting first (only while it is inherited), then the permission's options.
    static QList<ModelChoices::Choice> items(const Record& line);
    qint64 retentionDays() const;
    qint64 waitingForReview() const;
    QList<Record> computers() const;
    static QString computerLabel(const Record& computer);
    qint64 placesWithOwnRules() const;
    qint64 doneToday() const;

    // A choice that needs the person's confirmation waits for allow() or cancel().
    void choose(const Record& line, const QString& option);
    bool confirming() const { return m_pending.has_value(); }
    QString confirmText() const;
    void allow();
    void cancel();

    void setPaused(bool paused);
    void setRetention(qint64 days);

    // The coworker's own access page on the server, for the web panel.
    std::optional<ServerPage> coworkerPage(const Record& coworker);

    void reload();
    QCoro::Task<void> load(bool keeping = false);
    QCoro::Task<void> write(AccessAction action);

Q_SIGNALS:
    void changed();
    void confirmingChanged();

private:
    struct Pending
    {
        Record line;
        QString option;
    };

    QCoro::Task<void> send(AccessAction action);
    void start(AccessAction action);
    Record files() const;

    SettingsRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    std::optional<Record> m_overview;
    std::optional<Pending> m_pending;
    NewestLoad m_loads;
};
