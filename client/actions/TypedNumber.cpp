/*
 * Turns typed text into a qint64 by a character check and then Qt's conversion, giving nullopt
 * when either fails.
 */
#include "client/actions/TypedNumber.h"

#include <algorithm>

std::optional<qint64> typedNumber(const QString& text)
{
    const bool hasSign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(text).mid(hasSign ? 1 : 0);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Only the range can fail by now: 9223372036854775808 is all digits but one past the largest
    // qint64.
    if (!ok)
        return std::nullopt;
    return value;
}
