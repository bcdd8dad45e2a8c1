#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/skills/SkillsRequest.h"
#include "client/actions/RoutineAction.h"
#include "client/api/Change.h"
#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// "Routines": one coworker's routines and a new one. New routines are saved paused; a change to
// an existing one is first shown for confirmation with its name, schedule and instructions.
class RoutineView : public QObject
{
    Q_OBJECT

public:
    RoutineView(SkillsRequest request, Record agent, QObject* parent = nullptr);

    const SkillsRequest& request() const { return m_request; }
    const Record& agent() const { return m_agent; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const QList<Record>& routines() const { return m_routines; }
    // Whether a load has answered: until then no list is shown, not even an empty one.
    bool loaded() const { return m_loaded; }

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    bool repeating() const { return m_repeating; }
    void setRepeating(bool repeating);
    const QString& schedule() const { return m_schedule; }
    void setSchedule(const QString& schedule);
    const QDateTime& date() const { return m_date; }
    void setDate(const QDateTime& date);
    // The account's time zone, else this computer's.
    QString zone() const;
    // Untrimmed, as the button reads it: the request action trims.
    bool canSave() const;

    // Its state, its schedule and its time zone.
    static QString summary(const Record& routine);
    // Runs and is switched on here; other routines are reviewed on the coworker's page.
    static bool startable(const Record& routine);

    // The request key of each routine whose "Run now" has not succeeded yet.
    const QMap<QString, QString>& keys() const { return m_keys; }
    const std::optional<Change>& pending() const { return m_pending; }
    const QString& details() const { return m_details; }

    void prepare(const RoutineAction& action, const Record& routine, const QString& label);
    void prepareRun(const Record& routine);
    // Sends the change awaiting confirmation.
    void confirm();
    void save();
    void reviewScope();
    void reload();
    // A failure keeps the routines shown. Never throws.
    QCoro::Task<void> load();
    QCoro::Task<void> submit(Change change, bool creating);

Q_SIGNALS:
    void changed();
    // The form's fields were cleared after a save.
    void formReset();
    void confirmationAsked();
    void pageAsked(const ServerPage& page);

private:
    // A run under `key` succeeded: the next "Run now" is a new run.
    void dropKey(const QString& key);

    SkillsRequest m_request;
    Record m_agent;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    QList<Record> m_routines;
    bool m_loaded = false;
    QString m_name;
    QString m_prompt;
    bool m_repeating = false;
    QString m_schedule = QStringLiteral("0 9 * * 1-5");
    QDateTime m_date;
    std::optional<Change> m_pending;
    QString m_details;
    QMap<QString, QString> m_keys;
};
