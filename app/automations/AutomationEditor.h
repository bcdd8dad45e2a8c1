#pragma once

#include "client/actions/AutomationForm.h"
#include "client/actions/Recurrence.h"
#include "client/api/Record.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTime>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Clock;
class VudiAPI;

// "New automation" or "Edit …": the form of an automation, its recurrence turned into cron text,
// and the save. A webhook token in the save's answer is shown once, here only, and then Save
// stays off until the page closes.
class AutomationEditor : public QObject
{
    Q_OBJECT

public:
    struct RepeatChoice
    {
        QString label;
        QString key;
    };

    // `job` is the automation edited, none for a new one; `chats` the destinations offered to a
    // new one. `account` gives the signed-in account, whose zone a new automation starts in.
    AutomationEditor(std::shared_ptr<VudiAPI> api, std::function<Record()> account, Clock& clock,
                     QTimeZone systemZone, std::optional<Record> job, QList<Record> chats,
                     std::function<void()> dismiss, QObject* parent = nullptr);

    QString title() const;
    bool creating() const { return !m_job; }
    const AutomationForm& form() const { return m_form; }
    const QList<Record>& chats() const { return m_chats; }
    // A chat's entry in "Destination chat": its title, else its last message, else "New chat".
    static QString chatLabel(const Record& chat);
    QString promptLabel() const;

    void setName(const QString& name);
    void setChatId(const QString& chatId);
    void setKind(const QString& kind);
    void setPrompt(const QString& prompt);
    void setTimeZone(const QString& timeZone);

    // The Repeat controls.
    static QList<RepeatChoice> repeatChoices();
    const Recurrence& recurrence() const { return m_recurrence; }
    // The entry of the Repeat picker the recurrence shows.
    QString repeatKey() const;
    void choose(const QString& key);
    QTime time() const { return m_time; }
    void setTime(QTime time);
    void setHourlyMinute(int minute);
    void setWeeklyDay(int day);
    void setCustom(const QString& cron);

    // The "once" time as the wall clock of the form's zone; none while the zone is unknown.
    std::optional<QDateTime> wallClock() const;
    // The person picked this wall-clock time in the form's zone. A time a clock change skips
    // moves forward by the gap; a repeated one takes its first occurrence.
    void setWallClock(const QDateTime& wallClock);
    static QDateTime inZone(const QDateTime& wallClock, const QTimeZone& zone);

    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& token() const { return m_token; }
    bool canSave() const { return !m_token && !m_busy; }

    // The first showing fills the form; later ones change nothing.
    void shown();
    QCoro::Task<void> save();
    void startSave();
    void done();

Q_SIGNALS:
    void changed();

private:
    void setRecurrence(Recurrence recurrence);

    std::shared_ptr<VudiAPI> m_api;
    std::function<Record()> m_account;
    Clock& m_clock;
    QTimeZone m_systemZone;
    std::optional<Record> m_job;
    QList<Record> m_chats;
    std::function<void()> m_dismiss;
    AutomationForm m_form;
    Recurrence m_recurrence = Recurrence::weekdays(9, 0);
    QTime m_time{9, 0};
    std::optional<QString> m_problem;
    bool m_busy = false;
    std::optional<QString> m_token;
    bool m_loaded = false;
};
