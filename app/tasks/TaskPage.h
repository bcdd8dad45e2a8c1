#pragma once

#include "app/tasks/TasksRequest.h"
#include "client/actions/WorkAction.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class ConsentCard;

// The page of one task delegated to an agent: it reads the task with all its events, marks
// them as read, runs the person's steering steps with a request key, holds the risky ones for
// confirmation, drafts a skill from a completed task, and finds the chats its work runs in.
class TaskPage : public QObject
{
    Q_OBJECT

public:
    // A steering step held until the person confirms it, with the task as it was when asked.
    struct Pending
    {
        WorkAction action;
        Record task;
        QString question;
        QString consequence;
    };

    TaskPage(TasksRequest request, QString id, QObject* parent = nullptr);
    ~TaskPage() override;

    const TasksRequest& request() const { return m_request; }
    const QString& id() const { return m_id; }
    const Record& detail() const { return m_detail; }
    Record task() const;
    QList<Record> links() const;
    const QList<Record>& events() const { return m_events; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }
    const QString& key() const { return m_key; }
    const std::optional<Pending>& pending() const { return m_pending; }
    const std::optional<QString>& skill() const { return m_skill; }
    const std::optional<Record>& inspect() const { return m_inspect; }

    // The guidance field; every edit gives the next step a new request key.
    const QString& message() const { return m_message; }
    void setMessage(const QString& message);

    QCoro::Task<void> load();
    QCoro::Task<void> apply(WorkAction action, std::optional<Record> task);
    void ask(WorkAction action, QString question, QString consequence);
    // The dialog's first button; closing the dialog any other way dismisses.
    void confirm();
    void dismiss();
    QCoro::Task<void> draftSkill();
    void clearSkill();
    void setInspect(std::optional<Record> chat);

    // The Voda chat a task sent to a computer runs in.
    std::optional<Record> vodaChat() const;
    // The chat in which the task's dispatched work can be followed.
    std::optional<Record> conversation() const;
    // Whether the take-or-return button shows, and whether it gives control back.
    bool offersControl() const;
    bool controlReturns() const;
    QCoro::Task<void> toggleControl();

    // The consent card while the task waits for consent and its package is known; kept across
    // reloads so its request key and dialog survive them.
    ConsentCard* consentCard() const { return m_card; }

    // The rows of "Guide this task".
    bool guides() const;
    bool offersField() const;
    bool canSend() const;
    void sendMessage();
    void askRedirect();
    void askResume();
    void askStop();

    void reload();

Q_SIGNALS:
    void changed();
    // Only the guidance field changed; the sections stay as drawn.
    void messageChanged();

private:
    void setBusy(bool busy);
    void fail(const std::exception_ptr& error);
    void syncCard();
    std::optional<Record> chat(const QString& id) const;

    TasksRequest m_request;
    QString m_id;
    Record m_detail;
    QList<Record> m_events;
    std::optional<QString> m_problem;
    bool m_busy = false;
    QString m_message;
    QString m_key;
    std::optional<Pending> m_pending;
    std::optional<QString> m_skill;
    std::optional<Record> m_inspect;
    ConsentCard* m_card = nullptr;
    quint64 m_loads = 0;
};
