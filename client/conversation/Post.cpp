/*
 * Flattens one protocol message into a transcript entry: an identity, display text, photos and
 * visual blocks. The constructor walks the content items once, then settles the text through a
 * chain of fallbacks whose order matters.
 */
#include "client/conversation/Post.h"

#include "client/api/JsonInteger.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <QLocale>

namespace {

// A numeric "timestamp" as decimal text: whole numbers (milliseconds) give their plain digits.
QString stamp(const QJsonValue& timestamp, const QString& fallback)
{
    if (!timestamp.isDouble())
        return fallback;
    // Whole numbers avoid the floating-point form, so a large timestamp does not turn into
    // exponent notation and change the identity.
    if (const auto whole = jsonInteger(timestamp))
        return QString::number(*whole);
    return QString::number(timestamp.toDouble(), 'g', QLocale::FloatingPointShortest);
}

QString identity(const Record& message, const QString& role, const QString& fallback)
{
    // The call id takes the place of the timestamp here, so results of the same call share an
    // identity such as "tool:abc" whatever their times.
    if (role == QLatin1String("toolResult"))
        return QStringLiteral("tool:") + message.text(QStringLiteral("toolCallId"), fallback);
    return role + QLatin1Char(':') +
           stamp(message.fields().value(QStringLiteral("timestamp")), fallback);
}

// A missing or non-array "blocks" reads as an empty array, so such a call is shown as a plain tool
// line only.
bool isVisualCall(const Record& item)
{
    return item.text(QStringLiteral("type")) == QLatin1String("toolCall") &&
           item.text(QStringLiteral("name")) == QLatin1String("show_ui") &&
           !item.object(QStringLiteral("arguments"))
                .fields()
                .value(QStringLiteral("blocks"))
                .toArray()
                .isEmpty();
}

} // namespace

Post::Post(const Record& message, const QString& fallback)
    : role(message.text(QStringLiteral("role"))), tool(message.text(QStringLiteral("toolName")))
{
    const QJsonValue isError = message.fields().value(QStringLiteral("isError"));
    // A non-boolean "isError" does not count as failure.
    failed = (isError.isBool() && isError.toBool()) ||
             message.text(QStringLiteral("stopReason")) == QLatin1String("error");
    m_id = identity(message, role, fallback);

    QStringList parts;
    for (const Record& item : message.records(QStringLiteral("content"))) {
        const QString type = item.text(QStringLiteral("type"));
        if (type == QLatin1String("image")) {
            const QString photo =
                item.text(QStringLiteral("url"), item.text(QStringLiteral("data")));
            if (!photo.isEmpty())
                photos.append(photo);
        } else if (type == QLatin1String("text")) {
            parts.append(item.text(QStringLiteral("text")));
        } else if (type == QLatin1String("toolCall")) {
            parts.append(QStringLiteral("\u203A ") +
                         item.text(QStringLiteral("name"), QStringLiteral("Tool")));
            // Both lists grow together, which keeps each call id at the same index as its
            // arguments.
            if (isVisualCall(item)) {
                visuals.append(item.object(QStringLiteral("arguments")));
                visualCalls.append(item.text(QStringLiteral("id")));
            }
        }
    }

    // The joined parts are the fallback for content that is not plain text.
    text = message.text(QStringLiteral("content"), parts.join(QLatin1Char('\n')));
    // This text holds at least the line break, so the summary and error fallbacks below do not
    // apply to it.
    if (role == QLatin1String("bashExecution"))
        text = message.text(QStringLiteral("command")) + QLatin1Char('\n') +
               message.text(QStringLiteral("output"));
    if (text.isEmpty())
        text =
            message.text(QStringLiteral("summary"), message.text(QStringLiteral("errorMessage")));
    // The cut comes last so that it covers whichever source supplied the text, and it counts
    // graphemes so that no visible character is split.
    if (!tool.isEmpty())
        text = TextRules::graphemePrefix(text, toolTextLimit);
}
