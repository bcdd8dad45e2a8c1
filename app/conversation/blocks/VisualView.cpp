/*
 * Walks a JSON value depth first and stops at the first sign that it has to be calculated;
 * liveNote() is the text to show then. Plain numbers, booleans and null are not live.
 */
#include "app/conversation/blocks/VisualView.h"

#include <QJsonArray>
#include <QJsonObject>

bool VisualView::live(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().contains(QLatin1String("{{"));
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (live(element))
                return true;
        }
        return false;
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    // The mere presence of "source" or "fn" counts, even with a null value, while "type" must be
    // exactly "input".
    if (object.contains(QLatin1String("source")) || object.contains(QLatin1String("fn")) ||
        object.value(QLatin1String("type")).toString() == QLatin1String("input"))
        return true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (live(it.value()))
            return true;
    }
    return false;
}

QString VisualView::liveNote()
{
    return QStringLiteral("Values that are calculated from inputs show their formulas here. Open "
                          "the chat on the web to calculate them.");
}
