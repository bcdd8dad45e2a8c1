#pragma once

#include "client/actions/AutomationAction.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class VudiAPI;

// The page of one automation: its state, schedule, chat and prompt, the webhook address and a
// token just issued, its runs, and the actions a manager may take. The list shows its two texts
// for every automation.
class AutomationDetail : public QObject
{
    Q_OBJECT

public:
    // `dismiss` closes the page after a delete.
    AutomationDetail(std::shared_ptr<VudiAPI> api, const ChatList& chatList, Record initial,
                     std::function<void()> dismiss, QObject* parent = nullptr);

    // The schedule in words: "Webhook", "Once · " and the time in the automation's zone, or the
    // cron text as stored, each followed by the zone.
    static QString schedule(const Record& automation);
    // "Paused", "Listening", "Scheduled" or "Finishing".
    static QString state(const Record& automation);

    // The automation as last found by a load, else as the list had it.
    const Record& current() const { return m_job ? *m_job : m_initial; }
    const std::optional<QList<Record>>& runs() const { return m_runs; }
    // The runs listed: the first ten.
    QList<Record> shownRuns() const;
    const std::optional<QString>& token() const { return m_token; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    bool canManage() const;
    QString chatTitle() const;
    // Where another application calls a webhook automation.
    QString url() const;
    // "Run now" needs a saved prompt.
    bool canRun() const;

    // Only the newest load writes its outcome.
    QCoro::Task<void> load();
    void reload();
    // Sends `action` on `target` (else the current automation), marking the page busy.
    QCoro::Task<void> act(AutomationAction action, std::optional<Record> target = std::nullopt);
    void start(const AutomationAction& action, std::optional<Record> target = std::nullopt);
    // The person has copied the token: it is forgotten.
    void clearToken();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    const ChatList& m_chatList;
    Record m_initial;
    std::function<void()> m_dismiss;
    std::optional<Record> m_job;
    std::optional<QList<Record>> m_runs;
    std::optional<QString> m_token;
    std::optional<QString> m_problem;
    bool m_busy = false;
    quint64 m_loads = 0;
};
