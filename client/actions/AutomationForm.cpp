/*
 * Keeps the editor's fields for an automation and builds the request that saves them. The
 * constructors fill the fields from defaults or from a saved record, and change() checks them in
 * turn: name, chat and kind, then prompt, time zone and the schedule of that kind. Only the
 * schedule field that belongs to the kind is sent. Clock and zone can be passed in, and the
 * shorter overloads supply the system's.
 */
#include "client/actions/AutomationForm.h"

#include "client/actions/ActionKit.h"
#include "client/actions/ISOTime.h"
#include "client/api/Record.h"
#include "client/async/Clock.h"
#include "client/text/TextRules.h"

#include <QFileInfo>
#include <algorithm>

using ActionKit::require;

namespace {

// In seconds: a new time starts one hour ahead.
constexpr qint64 defaultLead = 3600;

QString defaultCron()
{
    return QStringLiteral("0 9 * * 1-5");
}

// The "runAt" of a "once" automation: the saved text when the person left the saved time
// alone, even if it has passed; otherwise a time still ahead.
QString onceTime(const AutomationForm& form, const std::optional<Record>& editing,
                 const Clock& clock)
{
    require(form.runAt.has_value(),
            QStringLiteral("Its saved time could not be read. Choose when it runs."));
    if (editing) {
        const QString saved = editing->text(QStringLiteral("runAt"));
        // The form's time is known to be present here, so a saved text that cannot be read never
        // matches it. Returning the saved text itself avoids rewriting it in another format.
        if (ISOTime::date(saved) == form.runAt)
            return saved;
    }
    // A time equal to the present is refused as well.
    require(*form.runAt > clock.wallTime(), QStringLiteral("Choose a future time."));
    return ISOTime::text(*form.runAt);
}

// QTimeZone reads any name it cannot find as a POSIX rule, so "Bucharest" would pass as a zone
// at UTC. Only names Qt lists, or that have their own file in the zone database, count.
bool inTimeZoneDatabase(const QString& id)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    // The id becomes part of a file path below, so it must not climb out of the zone directory.
    // "Europe/Bucharest" passes; "../x", "/x" and the empty string, which splits into one empty
    // part, do not.
    const bool plainPath = std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
    if (!plainPath)
        return false;
    // The file test accepts only a file, so the name of a directory of zones, such as "Europe",
    // does not pass it.
    return QTimeZone::isTimeZoneIdAvailable(id.toUtf8()) ||
           QFileInfo(QStringLiteral("/usr/share/zoneinfo/") + id).isFile();
}

} // namespace

const QStringList& AutomationForm::kinds()
{
    static const QStringList all{QStringLiteral("cron"), QStringLiteral("once"),
                                 QStringLiteral("webhook")};
    return all;
}

AutomationForm::AutomationForm(const Clock& clock, const QTimeZone& systemZone)
    : runAt(clock.wallTime().addSecs(defaultLead)), timeZone(QString::fromUtf8(systemZone.id()))
{}

AutomationForm::AutomationForm() : AutomationForm(Clock::system(), QTimeZone::systemTimeZone())
{}

AutomationForm::AutomationForm(const Record& automation, const Clock& clock,
                               const QTimeZone& systemZone)
    : name(automation.text(QStringLiteral("name"))),
      chatId(automation.text(QStringLiteral("chatId"))),
      kind(automation.text(QStringLiteral("kind"), QStringLiteral("cron"))),
      prompt(automation.text(QStringLiteral("prompt"))),
      cron(automation.text(QStringLiteral("cron"), defaultCron())),
      timeZone(automation.text(QStringLiteral("timeZone"), QString::fromUtf8(systemZone.id()))),
      enabled(ActionKit::isTrue(automation, QStringLiteral("enabled")))
{
    // An unreadable time stays absent, and onceTime then asks for a new one. For the other kinds
    // the value is only a starting point in the editor, as change() leaves it out.
    if (kind == QLatin1String("once"))
        runAt = ISOTime::date(automation.text(QStringLiteral("runAt")));
    else
        runAt = clock.wallTime().addSecs(defaultLead);
}

AutomationForm::AutomationForm(const Record& automation)
    : AutomationForm(automation, Clock::system(), QTimeZone::systemTimeZone())
{}

std::optional<QTimeZone> AutomationForm::zone() const
{
    const QString id = TextRules::trimmedSpacesAndTabs(timeZone);
    if (!inTimeZoneDatabase(id))
        return std::nullopt;
    // The name is checked against the database before this, since a valid QTimeZone alone does not
    // prove that the zone exists.
    QTimeZone named(id.toUtf8());
    if (!named.isValid())
        return std::nullopt;
    return named;
}

Change AutomationForm::change(const std::optional<Record>& editing, const Clock& clock) const
{
    const QString trimmedName = TextRules::trimmed(name);
    require(!trimmedName.isEmpty() && TextRules::isUuid(chatId) && kinds().contains(kind),
            QStringLiteral("Name the automation and choose its chat."));
    const bool webhook = kind == QLatin1String("webhook");
    // A webhook may have an empty prompt. The trimming serves the test only; the body carries the
    // prompt as typed.
    require(webhook || !TextRules::trimmed(prompt).isEmpty(),
            QStringLiteral("Enter the prompt to send."));
    const std::optional<QTimeZone> named = zone();
    require(named.has_value(), QStringLiteral("Enter a time zone such as Europe/Bucharest."));

    QJsonObject body{{QStringLiteral("name"), trimmedName},
                     {QStringLiteral("chatId"), chatId},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("prompt"), prompt},
                     {QStringLiteral("timeZone"), QString::fromUtf8(named->id())},
                     {QStringLiteral("enabled"), enabled}};
    if (kind == QLatin1String("cron")) {
        // Counts the fields without checking their values. Repeated spaces do no harm, but a tab
        // does not separate: "0 9 * * 1-5" has five parts, and with a tab between 0 and 9 it has
        // four.
        require(cron.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == 5,
                QStringLiteral(
                    "Enter a cron expression: minute, hour, day of month, month, day of week."));
        body.insert(QStringLiteral("cron"), cron);
    } else if (kind == QLatin1String("once")) {
        body.insert(QStringLiteral("runAt"), onceTime(*this, editing, clock));
    }

    if (!editing)
        return Change::post(QStringLiteral("/api/automations"), body);

    const QString refusal = QStringLiteral("Only its creator or the project owner changes it.");
    const QString id = ActionKit::uuidSegment(editing->text(QStringLiteral("id")), refusal);
    require(ActionKit::isTrue(*editing, QStringLiteral("canManage")), refusal);
    // The body of the PUT repeats the chat and kind, so both are compared with the saved record
    // before it is built.
    require(editing->text(QStringLiteral("chatId")) == chatId &&
                editing->text(QStringLiteral("kind")) == kind,
            QStringLiteral("The chat and trigger stay as saved."));
    return Change::put(QStringLiteral("/api/automations/") + id, body);
}

Change AutomationForm::change(const std::optional<Record>& editing) const
{
    return change(editing, Clock::system());
}
