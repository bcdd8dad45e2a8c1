/*
 * Derives what a message row shows from the message's record, with a fallback text where a field
 * is absent. The functions keep no state, and quote() also looks in the loaded feed.
 */
#include "app/groups/MessageRow.h"

#include "client/text/TextRules.h"

namespace MessageRow {

Form form(const Record& message)
{
    // Tested first, so a deleted service message reads as deleted.
    if (!message.text(QStringLiteral("deletedAt")).isEmpty())
        return Form::deleted;
    if (message.text(QStringLiteral("senderKind")) == QLatin1String("service"))
        return Form::service;
    return Form::normal;
}

QString serviceText(const Record& message)
{
    QString event = message.text(QStringLiteral("serviceVoda"), QStringLiteral("Group updated"));
    event.replace(QLatin1Char('_'), QLatin1Char(' '));
    return TextRules::capitalizedWords(event);
}

QString sender(const Record& message)
{
    return message.text(QStringLiteral("senderName"), QStringLiteral("Member"));
}

std::optional<QString> quote(const Record& message, const GroupFeed& loaded)
{
    const QString answered = message.text(QStringLiteral("replyToId"));
    if (answered.isEmpty())
        return std::nullopt;
    const QString earlier = QStringLiteral("Earlier post");
    // Three outcomes: no reply gives nothing, a reply to a loaded message gives its body, and a
    // reply to one not loaded, or without a body, gives the fallback.
    const std::optional<Record> quoted = loaded.message(answered);
    return quoted ? quoted->text(QStringLiteral("body"), earlier) : earlier;
}

QString fileLabel(const Record& file)
{
    return file.text(QStringLiteral("name"), QStringLiteral("Save attachment"));
}

QString saveName(const Record& file)
{
    // Empty parts are skipped: "docs/report.pdf" gives "report.pdf", "docs/" gives "docs", and ""
    // or "/" leaves no part and gives "attachment".
    const QStringList parts =
        file.text(QStringLiteral("name")).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A dot name would propose a folder rather than a file.
    if (parts.isEmpty() || parts.last() == QLatin1String(".") ||
        parts.last() == QLatin1String(".."))
        return QStringLiteral("attachment");
    return parts.last();
}

} // namespace MessageRow
