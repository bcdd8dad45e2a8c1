#pragma once

#include "client/api/Change.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

class Clock;
class Record;

// The automation editor's state: a saved prompt sent into a chat once, on a cron schedule or
// when a webhook is called. It builds the request that creates or replaces an automation.
struct AutomationForm
{
    // "cron", "once", "webhook".
    static const QStringList& kinds();

    // A new automation: on weekdays at 09:00 in `systemZone`, or once an hour from now.
    explicit AutomationForm(const Clock& clock, const QTimeZone& systemZone);
    AutomationForm();
    // The form of a saved automation.
    AutomationForm(const Record& automation, const Clock& clock, const QTimeZone& systemZone);
    explicit AutomationForm(const Record& automation);

    // The zone `timeZone` names, spaces and tabs around it ignored.
    std::optional<QTimeZone> zone() const;

    // POST for a new automation (`editing` absent), PUT of the whole automation otherwise.
    Change change(const std::optional<Record>& editing, const Clock& clock) const;
    Change change(const std::optional<Record>& editing) const;

    QString name;
    QString chatId;
    QString kind = QStringLiteral("cron");
    QString prompt;
    QString cron = QStringLiteral("0 9 * * 1-5");
    // Absent when the saved time of a "once" automation could not be read.
    std::optional<QDateTime> runAt;
    QString timeZone;
    bool enabled = true;
};
