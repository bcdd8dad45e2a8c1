/*
 * Reads one fixed English date form, first by pattern and then by calendar validity, so the
 * system's locale has no influence on the result.
 */
#include "host/link/HttpDate.h"

#include <QRegularExpression>

std::optional<QDateTime> readHttpDate(const QByteArray& text)
{
    static const QRegularExpression format(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
        "Dec) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};

    const QRegularExpressionMatch match = format.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    // indexOf counts from 0 and QDate from 1: "Nov" is found at 10 and becomes month 11. The
    // pattern admits only the listed names, so the index is never -1.
    const QDate date(match.captured(4).toInt(), int(months.indexOf(match.captured(3))) + 1,
                     match.captured(2).toInt());
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(),
                     match.captured(7).toInt());
    // Built in UTC directly: no local time zone gets a say.
    const QDateTime moment(date, time, Qt::UTC);
    // The pattern checks digits only: "31 Feb" or hour 25 is refused here. The weekday is not
    // compared with the date.
    if (!date.isValid() || !time.isValid() || !moment.isValid())
        return std::nullopt;
    return moment;
}
