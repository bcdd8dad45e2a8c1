/*
 * Turns one JSON value into display text by a switch on its type.
 */
#include "app/conversation/blocks/Cell.h"

#include "client/api/JsonInteger.h"

#include <QLocale>

QString cell(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QJsonValue::Double:
        // Whole numbers are tried first so that they print as plain digits, without an exponent.
        if (const std::optional<qint64> whole = jsonInteger(value))
            return QString::number(*whole);
        // The shortest text that reads back as the same number: 2.5, 0.1, 1e+21.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Null, arrays, objects and undefined all end here as an empty string.
    default:
        return {};
    }
}
