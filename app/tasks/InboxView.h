#pragma once

#include "app/tasks/TasksRequest.h"
#include "client/actions/InboxAction.h"
#include "client/api/Record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

// The attention inbox: what waits for the person ("Needs you", filtered by group) or what has
// finished ("Updates"), each item leading to its task, a resend of a failed message, a dismissal
// or its conversation. Both lists are read together; the newest load, or an action started
// since, wins.
class InboxView : public QObject
{
    Q_OBJECT

public:
    // Where a row leads.
    enum class Route
    {
        // The task's web page, which reviews its proposed post.
        WebPage,
        TaskPage,
        // A row of buttons under the content.
        Commands
    };

    InboxView(TasksRequest request, bool updates, QObject* parent = nullptr);

    const TasksRequest& request() const { return m_request; }
    bool updates() const { return m_updates; }
    QString title() const;
    const std::optional<QList<Record>>& items() const { return m_items; }
    const QList<Record>& tasks() const { return m_tasks; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    const std::optional<Record>& retrying() const { return m_retrying; }
    // The command's resend is under way or just ended.
    bool resent(const QString& command) const { return m_resent.contains(command); }

    QList<Record> shown() const;
    // Nothing is shown although the items are loaded.
    bool empty() const;

    static QString group(const Record& item);
    static QString label(const Record& item);
    static QString quoted(const Record& item);
    static QString when(const Record& item);
    static QString warning(const Record& item);
    static Route route(const Record& item);
    // "Dismiss" clears a task's blocker by swiping its row.
    static bool clearsBlocker(const Record& item);

    // The row's lines.
    QString context(const Record& item) const;
    std::optional<Record> task(const Record& item) const;
    std::optional<Record> chat(const Record& item) const;

    QCoro::Task<void> load();
    void reload();
    void act(InboxAction action, const Record& item);
    // "Retry after review…" asks first; the dialog's "Send again" resends.
    void askRetry(const Record& item);
    void confirmRetry();
    void dismissRetry();
    void reviewConversation(const Record& item);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> perform(InboxAction action, Record item, QString command);

    TasksRequest m_request;
    bool m_updates;
    std::optional<QList<Record>> m_items;
    QList<Record> m_tasks;
    std::optional<QString> m_problem;
    bool m_busy = false;
    QString m_filter = QStringLiteral("All");
    std::optional<Record> m_retrying;
    QHash<QString, QDateTime> m_resent;
    quint64 m_reads = 0;
};
