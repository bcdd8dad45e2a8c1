/*
 * Confirms that a command given to the agent has reached its journal. watchMarker recognises the
 * marker line at the start of a user message and picks out the command id and nonce; lookForMarker
 * then polls the journal file until that line is in it, marks the command and notes
 * command_received. The receipt therefore rests on the file's content, not on the event alone.
 */
#include "host/session/AgentSession.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "host/session/SessionHost.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

// The text of a user message: its string content, or the texts of its content items.
QString messageText(const QJsonObject& message)
{
    const QJsonValue content = message.value(QStringLiteral("content"));
    if (content.isString())
        return content.toString();
    QStringList texts;
    for (const QJsonValue& item : content.toArray()) {
        const QJsonValue text = item.toObject().value(QStringLiteral("text"));
        if (text.isString())
            texts.append(text.toString());
    }
    return texts.join(QLatin1Char('\n'));
}

QJsonObject received(const QString& id, const QString& nonce)
{
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("command_received")},
        {QStringLiteral("requestKey"), QStringLiteral("vudi:") + id},
        {QStringLiteral("commandId"), id},
        {QStringLiteral("nonce"), nonce},
    };
}

} // namespace

void AgentSession::watchMarker(const QJsonObject& event)
{
    const QJsonValue messageValue = event.value(QStringLiteral("message"));
    if (!messageValue.isObject())
        return;
    const QJsonObject message = messageValue.toObject();
    if (message.value(QStringLiteral("role")) != QJsonValue(QStringLiteral("user")))
        return;
    // Anchored, so a marker quoted further down in a message does not count.
    static const QRegularExpression pattern(
        QStringLiteral("^\\[Vudi command [0-9a-f-]{36} [0-9a-f-]{36}\\]"));
    const QRegularExpressionMatch match = pattern.match(messageText(message));
    if (!match.hasMatch())
        return;
    const QString line = match.captured(0);
    // The prefix up to the first id is 14 characters and the closing bracket is 1: of the 88
    // matched, 73 remain, two ids of 36 and a space.
    const QStringList pieces =
        line.mid(14, line.size() - 15).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return;
    const SessionMeta::Command* command = find(pieces.at(0));
    if (!command || command->marker)
        return;
    // The generation is fixed now, as a new launch may raise it during the polling.
    lookForMarker(pieces.at(0), pieces.at(1), line.toUtf8(), m_meta.generation);
}

QCoro::Task<void> AgentSession::lookForMarker(QString id, QString nonce, QByteArray line,
                                              qint64 generation)
{
    const Cancellation life = m_life;
    // The first look is immediate, followed by up to markerRetries more; after the last the
    // command simply stays unmarked.
    for (int triesLeft = markerRetries;; --triesLeft) {
        QFile journal(journalPath());
        if (journal.open(QIODevice::ReadOnly) && journal.readAll().contains(line)) {
            // Looked up again, because the command may have gone during a sleep; the receipt is
            // noted even then.
            if (SessionMeta::Command* command = find(id)) {
                command->marker = true;
                trySave();
            }
            note(received(id, nonce), generation);
            co_return;
        }
        if (triesLeft == 0)
            co_return;
        try {
            co_await m_host.clock().sleep(markerInterval, life);
        } catch (const Cancelled&) {
            // The session is gone.
            co_return;
        }
    }
}
