/*
 * Converts between five-field cron text and a few schedule shapes, in both directions. The parsing
 * constructor starts as custom with the text untouched and replaces the whole object through a
 * factory once a shape matches, so each early return leaves the custom reading in place. Writing
 * goes through cron(), which rebuilds the text from the shape's numbers; "05 09 * * *" is
 * therefore read as daily and written back as "5 9 * * *".
 */
#include "client/actions/Recurrence.h"

#include "client/text/TextRules.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

// An optional sign and ASCII digits within a signed 64-bit integer; leading zeros allowed.
std::optional<qint64> wholeNumber(const QString& piece)
{
    const qsizetype start =
        piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')) ? 1 : 0;
    // The size test comes first because all_of is true for an empty range, so "" or a lone "+"
    // would pass the digit test. Checking digits here also keeps out surrounding white space,
    // which toLongLong tolerates.
    if (piece.size() == start || !std::all_of(piece.begin() + start, piece.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> inRange(const QString& piece, int highest)
{
    // The range is compared in 64 bits before narrowing, so a huge number cannot wrap into an
    // allowed int. "-0" counts as 0.
    const std::optional<qint64> value = wholeNumber(piece);
    if (!value || *value < 0 || *value > highest)
        return std::nullopt;
    return static_cast<int>(*value);
}

QString field(int value)
{
    return QString::number(value);
}

} // namespace

Recurrence::Recurrence(Kind kind, QString text, int day, int hour, int minute)
    : m_kind(kind), m_text(std::move(text)), m_day(day), m_hour(hour), m_minute(minute)
{}

Recurrence Recurrence::every(QString cron)
{
    return Recurrence(Kind::Every, std::move(cron), 0, 0, 0);
}

Recurrence Recurrence::hourly(int minute)
{
    return Recurrence(Kind::Hourly, {}, 0, 0, minute);
}

Recurrence Recurrence::daily(int hour, int minute)
{
    return Recurrence(Kind::Daily, {}, 0, hour, minute);
}

Recurrence Recurrence::weekdays(int hour, int minute)
{
    return Recurrence(Kind::Weekdays, {}, 0, hour, minute);
}

Recurrence Recurrence::weekly(int day, int hour, int minute)
{
    return Recurrence(Kind::Weekly, {}, day, hour, minute);
}

Recurrence Recurrence::custom(QString cron)
{
    return Recurrence(Kind::Custom, std::move(cron), 0, 0, 0);
}

Recurrence::Recurrence(const QString& cron) : m_kind(Kind::Custom), m_text(cron)
{
    // Only spaces separate fields: a tab stays inside its field, so such a text is custom.
    const QStringList pieces = cron.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString joined = pieces.join(QLatin1Char(' '));
    const QList<Step>& presets = steps();
    if (std::any_of(presets.begin(), presets.end(),
                    [&](const Step& step) { return step.cron == joined; })) {
        *this = every(joined);
        return;
    }
    const QString any = QStringLiteral("*");
    if (pieces.size() != 5 || pieces[2] != any || pieces[3] != any)
        return;
    const std::optional<int> minute = inRange(pieces[0], 59);
    if (!minute)
        return;
    // Hourly needs the day of week open too: "30 * * * 1" goes on to the hour check, where "*" is
    // no number, and stays custom.
    if (pieces[1] == any && pieces[4] == any) {
        *this = hourly(*minute);
        return;
    }
    const std::optional<int> hour = inRange(pieces[1], 23);
    if (!hour)
        return;
    // A last field that fits none of these branches, such as "7" or "1,3", leaves the object
    // custom.
    if (pieces[4] == any) {
        *this = daily(*hour, *minute);
    } else if (pieces[4] == QLatin1String("1-5")) {
        *this = weekdays(*hour, *minute);
    } else if (const std::optional<int> day = inRange(pieces[4], 6)) {
        *this = weekly(*day, *hour, *minute);
    }
}

const QList<Recurrence::Step>& Recurrence::steps()
{
    static const QList<Step> presets{
        {QStringLiteral("*/15 * * * *"), QStringLiteral("Every 15 minutes")},
        {QStringLiteral("*/30 * * * *"), QStringLiteral("Every 30 minutes")},
        {QStringLiteral("0 */2 * * *"), QStringLiteral("Every 2 hours")},
        {QStringLiteral("0 */6 * * *"), QStringLiteral("Every 6 hours")},
        {QStringLiteral("0 */12 * * *"), QStringLiteral("Every 12 hours")},
    };
    return presets;
}

QString Recurrence::cron() const
{
    const QString any = QStringLiteral("*");
    QStringList fields;
    switch (m_kind) {
    case Kind::Every:
        return m_text;
    case Kind::Custom:
        // Trimming happens on output; text() still returns what was passed in.
        return TextRules::trimmed(m_text);
    case Kind::Hourly:
        fields = {field(m_minute), any, any, any, any};
        break;
    case Kind::Daily:
        fields = {field(m_minute), field(m_hour), any, any, any};
        break;
    case Kind::Weekdays:
        fields = {field(m_minute), field(m_hour), any, any, QStringLiteral("1-5")};
        break;
    case Kind::Weekly:
        fields = {field(m_minute), field(m_hour), any, any, field(m_day)};
        break;
    }
    return fields.join(QLatin1Char(' '));
}
