#include "app/kit/Words.h"

#include "client/actions/ISOTime.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The locale's long date with the weekday left out and the month name shortened, as Qt has
// no abbreviated date style of its own.
QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[^dMyh']*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// Server times may write the offset as "+0100" as well as "+01:00".
QString withOffsetColon(const QString& text)
{
    static const QRegularExpression compact(QStringLiteral("[+-]\\d{4}$"));
    if (!compact.match(text).hasMatch())
        return text;
    QString spaced = text;
    spaced.insert(spaced.size() - 2, QLatin1Char(':'));
    return spaced;
}

} // namespace

namespace Words {

QString date(const QString& text)
{
    if (const std::optional<QDateTime> parsed = ISOTime::date(withOffsetColon(text)))
        return moment(parsed->toLocalTime());
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString moment(const QDateTime& time)
{
    const QLocale locale;
    return locale.toString(time, abbreviatedDateFormat(locale) + QLatin1Char(' ') +
                                     locale.timeFormat(QLocale::ShortFormat));
}

} // namespace Words
