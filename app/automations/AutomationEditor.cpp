/*
 * Holds what a person enters for an automation and sends it as one change. shown() fills the form
 * once, the setters write to it, and changed() tells the page to draw again where something else
 * depends on the new value. The repeat controls work on a Recurrence, whose cron text is copied
 * into the form after each step, while a single run is entered as a wall clock and stored as an
 * instant. save() then either closes the page or keeps it open with a token until done().
 */
#include "app/automations/AutomationEditor.h"

#include "app/kit/Fetched.h"
#include "client/api/VudiAPI.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

// In seconds, as addSecs() takes it: 86400.
constexpr qint64 day = 24 * 60 * 60;

// Every has no word here because several entries of the picker share that kind; repeatKey() uses
// the cron text to tell them apart.
QString key(Recurrence::Kind kind)
{
    switch (kind) {
    case Recurrence::Kind::Hourly:
        return QStringLiteral("hourly");
    case Recurrence::Kind::Daily:
        return QStringLiteral("daily");
    case Recurrence::Kind::Weekdays:
        return QStringLiteral("weekdays");
    case Recurrence::Kind::Weekly:
        return QStringLiteral("weekly");
    case Recurrence::Kind::Custom:
        return QStringLiteral("custom");
    case Recurrence::Kind::Every:
        break;
    }
    return {};
}

bool hasTime(Recurrence::Kind kind)
{
    return kind == Recurrence::Kind::Daily || kind == Recurrence::Kind::Weekdays ||
           kind == Recurrence::Kind::Weekly;
}

} // namespace

// m_clock and m_systemZone are declared before m_form, so they are ready when it is built from
// them. The clock is held by reference and must outlive the editor.
AutomationEditor::AutomationEditor(std::shared_ptr<VudiAPI> api, std::function<Record()> account,
                                   Clock& clock, QTimeZone systemZone, std::optional<Record> job,
                                   QList<Record> chats, std::function<void()> dismiss,
                                   QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_account(std::move(account)), m_clock(clock),
      m_systemZone(std::move(systemZone)), m_job(std::move(job)), m_chats(std::move(chats)),
      m_dismiss(std::move(dismiss)), m_form(m_clock, m_systemZone)
{}

QString AutomationEditor::title() const
{
    return m_job ? QStringLiteral("Edit ") + m_job->text(QStringLiteral("name"))
                 : QStringLiteral("New automation");
}

QString AutomationEditor::chatLabel(const Record& chat)
{
    return chat.text(QStringLiteral("title"),
                     chat.text(QStringLiteral("lastMessage"), QStringLiteral("New chat")));
}

QString AutomationEditor::promptLabel() const
{
    return m_form.kind == QLatin1String("webhook") ? QStringLiteral("Saved prompt (optional)")
                                                   : QStringLiteral("Prompt");
}

// Sends no changed(), as nothing else here is worked out from the name; the same holds for the
// chat and the prompt. The kind and the zone do signal, because promptLabel() and wallClock()
// depend on them.
void AutomationEditor::setName(const QString& name)
{
    m_form.name = name;
}

void AutomationEditor::setChatId(const QString& chatId)
{
    m_form.chatId = chatId;
}

void AutomationEditor::setKind(const QString& kind)
{
    m_form.kind = kind;
    Q_EMIT changed();
}

void AutomationEditor::setPrompt(const QString& prompt)
{
    m_form.prompt = prompt;
}

void AutomationEditor::setTimeZone(const QString& timeZone)
{
    m_form.timeZone = timeZone;
    Q_EMIT changed();
}

QList<AutomationEditor::RepeatChoice> AutomationEditor::repeatChoices()
{
    QList<RepeatChoice> choices;
    for (const Recurrence::Step& step : Recurrence::steps())
        choices.append({step.label, step.cron});
    choices.append({QStringLiteral("Every hour"), QStringLiteral("hourly")});
    choices.append({QStringLiteral("Every day"), QStringLiteral("daily")});
    choices.append({QStringLiteral("Weekdays"), QStringLiteral("weekdays")});
    choices.append({QStringLiteral("Every week"), QStringLiteral("weekly")});
    choices.append({QStringLiteral("Custom (cron)"), QStringLiteral("custom")});
    return choices;
}

QString AutomationEditor::repeatKey() const
{
    return m_recurrence.kind() == Recurrence::Kind::Every ? m_recurrence.text()
                                                          : key(m_recurrence.kind());
}

// The repeat setters all end here, which keeps the form's cron text in step with m_recurrence.
void AutomationEditor::setRecurrence(Recurrence recurrence)
{
    m_recurrence = std::move(recurrence);
    m_form.cron = m_recurrence.cron();
    Q_EMIT changed();
}

void AutomationEditor::choose(const QString& chosen)
{
    // Taken from m_time and not from the old recurrence, so the time survives a detour: daily at
    // 14:30, then hourly, then weekly gives 14:30 again. A key that is none of the words below is
    // the cron text of a step and goes to every().
    const int hour = m_time.hour();
    const int minute = m_time.minute();
    if (chosen == QLatin1String("hourly"))
        setRecurrence(Recurrence::hourly(0));
    else if (chosen == QLatin1String("daily"))
        setRecurrence(Recurrence::daily(hour, minute));
    else if (chosen == QLatin1String("weekdays"))
        setRecurrence(Recurrence::weekdays(hour, minute));
    else if (chosen == QLatin1String("weekly"))
        setRecurrence(Recurrence::weekly(
            m_recurrence.kind() == Recurrence::Kind::Weekly ? m_recurrence.day() : 1, hour,
            minute));
    else if (chosen == QLatin1String("custom"))
        setRecurrence(Recurrence::custom(m_form.cron));
    else
        setRecurrence(Recurrence::every(chosen));
}

void AutomationEditor::setTime(QTime time)
{
    if (!time.isValid())
        return;
    // Seconds are dropped, as cron has none. Choosing the present key again rebuilds the
    // recurrence around the new time, so weekly on day 3 stays on day 3.
    m_time = QTime(time.hour(), time.minute());
    choose(repeatKey());
}

void AutomationEditor::setHourlyMinute(int minute)
{
    setRecurrence(Recurrence::hourly(minute));
}

void AutomationEditor::setWeeklyDay(int weekday)
{
    setRecurrence(Recurrence::weekly(weekday, m_time.hour(), m_time.minute()));
}

void AutomationEditor::setCustom(const QString& cron)
{
    setRecurrence(Recurrence::custom(cron));
}

std::optional<QDateTime> AutomationEditor::wallClock() const
{
    const std::optional<QTimeZone> zone = m_form.zone();
    if (!zone)
        return std::nullopt;
    // Without a stored time the present moment stands in. In a zone at UTC+3, 07:05:42 UTC becomes
    // the fields 10:05, which are then labelled UTC so that Qt shifts them no further.
    const QDateTime instant = m_form.runAt.value_or(m_clock.wallTime()).toTimeZone(*zone);
    return QDateTime(instant.date(), QTime(instant.time().hour(), instant.time().minute()),
                     Qt::UTC);
}

void AutomationEditor::setWallClock(const QDateTime& wallClock)
{
    const std::optional<QTimeZone> zone = m_form.zone();
    // With an unknown zone or an invalid time, the stored moment stays as it was.
    if (!zone || !wallClock.isValid())
        return;
    m_form.runAt = inZone(wallClock, *zone);
    Q_EMIT changed();
}

QDateTime AutomationEditor::inZone(const QDateTime& wallClock, const QTimeZone& zone)
{
    // The fields of `wallClock` as if they were UTC; each offset the zone has around that
    // moment gives one candidate instant, which counts when the zone shows it as that wall
    // clock. Qt 6.4 leaves what it does with a skipped or repeated time unstated.
    const QDateTime fields(wallClock.date(),
                           QTime(wallClock.time().hour(), wallClock.time().minute()), Qt::UTC);
    // Read as UTC, the fields are less than a day away from the true moment, so a day to either
    // side gives the offsets before and after a clock change near it.
    const int before = zone.offsetFromUtc(fields.addSecs(-day));
    const int after = zone.offsetFromUtc(fields.addSecs(day));
    std::optional<QDateTime> earliest;
    // Take a zone that goes from +2 to +3 at 03:00. For 03:30 the candidates are 01:30 and 00:30
    // UTC, shown as 04:30 and 02:30, so neither counts and the fallback gives 01:30 UTC. When it
    // goes back at 04:00, 03:30 fits both 00:30 and 01:30 UTC, and the earlier wins.
    for (const int offset : {before, after}) {
        const QDateTime candidate = fields.addSecs(-offset);
        const QDateTime shown = candidate.toTimeZone(zone);
        if (shown.date() != fields.date() || shown.time() != fields.time())
            continue;
        if (!earliest || candidate < *earliest)
            earliest = candidate;
    }
    // Skipped: read with the offset before the change, it lands after the gap.
    return earliest.value_or(fields.addSecs(-before));
}

void AutomationEditor::shown()
{
    // The page calls this at each showing; filling the form again would throw away what was typed.
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_job) {
        m_form = AutomationForm(*m_job, m_clock, m_systemZone);
    } else {
        m_form.chatId = m_chats.isEmpty() ? QString() : m_chats.first().text(QStringLiteral("id"));
        m_form.timeZone =
            m_account().text(QStringLiteral("timeZone"), QString::fromUtf8(m_systemZone.id()));
    }
    m_recurrence = Recurrence(m_form.cron);
    // The other kinds carry no time of day, so m_time keeps its 09:00 for a later switch to daily
    // or weekly.
    if (hasTime(m_recurrence.kind()))
        m_time = QTime(m_recurrence.hour(), m_recurrence.minute());
    Q_EMIT changed();
}

QCoro::Task<void> AutomationEditor::save()
{
    if (m_busy || m_token)
        co_return;
    // The editor may be destroyed while the request is under way. After the await no member may be
    // touched until this pointer has been checked.
    const QPointer<AutomationEditor> self(this);
    m_busy = true;
    Q_EMIT changed();
    const std::shared_ptr<VudiAPI> api = m_api;
    const std::function<Change()> request = [this] {
        return m_form.change(m_job, m_clock);
    };
    const Fetched fetched = co_await fetch(request, api);
    if (!self)
        co_return;
    m_busy = false;
    if (fetched.failure) {
        m_problem = fetched.failure;
        Q_EMIT changed();
        co_return;
    }
    const QString token = fetched.answer.text(QString::fromLatin1("token"));
    if (token.isEmpty()) {
        // The signal goes out before m_dismiss(), which closes the page and may take the editor
        // with it, so nothing is used after that call.
        Q_EMIT changed();
        m_dismiss();
        co_return;
    }
    // The page stays open to show the token, and from here on the test at the top turns away
    // another save.
    m_token = token;
    Q_EMIT changed();
}

void AutomationEditor::startSave()
{
    runDetached(save(), QStringLiteral("saving an automation"));
}

void AutomationEditor::done()
{
    m_token.reset();
    m_dismiss();
}
