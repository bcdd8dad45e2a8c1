/*
 * Small checks that the request builders share. Those that refuse do so through require, whose
 * exception ends the caller's builder before it returns a Change.
 */
#include "client/actions/ActionKit.h"

#include "client/api/JsonInteger.h"
#include "client/api/PathSegment.h"
#include "client/api/Record.h"
#include "client/api/VudiError.h"
#include "client/text/TextRules.h"

#include <algorithm>

namespace ActionKit {

void require(bool condition, const QString& sentence)
{
    if (!condition)
        throw VudiError(sentence);
}

bool isTrue(const Record& record, const QString& key)
{
    // A missing key yields an undefined value, which is no boolean, so it reads as false.
    const QJsonValue value = record.fields().value(key);
    return value.isBool() && value.toBool();
}

std::optional<qint64> wholeNumber(const Record& record, const QString& key)
{
    return jsonInteger(record.fields().value(key));
}

bool isHexDigest(const QString& text)
{
    // The size test is also what refuses empty text, since all_of holds for an empty range.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                      (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
           });
}

QString uuidSegment(const QString& id, const QString& sentence)
{
    require(TextRules::isUuid(id), sentence);
    return pathSegment(id, sentence);
}

} // namespace ActionKit
