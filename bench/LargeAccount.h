#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The large account the memory benchmarks open: chats for the sidebar and the history of one
// long chat, whose answers carry prose with emphasis and code spans over several paragraphs, and
// a code block. Chat ids are UUIDs, so a chat link can name them.
namespace LargeAccount {

inline QString chatId(int i)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

inline QJsonObject chat(int i)
{
    return {{QStringLiteral("id"), chatId(i)},
            {QStringLiteral("title"), QStringLiteral("Chat number %1 about something").arg(i)},
            {QStringLiteral("status"), QStringLiteral("idle")},
            {QStringLiteral("lastMessageAt"),
             QStringLiteral("2026-01-%1T10:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("model"), QStringLiteral("m1")}};
}

inline QJsonArray chats(int count)
{
    QJsonArray result;
    for (int i = 1; i <= count; ++i)
        result.append(chat(i));
    return result;
}

inline QString answerText(int i)
{
    const QString paragraph = QStringLiteral("Entry %1 says **this** and `that`. ").arg(i);
    return paragraph.repeated(6) + QStringLiteral("\n\n") + paragraph.repeated(4) +
           QStringLiteral("\n```sh\nls -la\nmake %1\n```\n").arg(i) + paragraph.repeated(2);
}

inline QJsonObject historyEntry(int i)
{
    const bool mine = i % 2;
    return {{QStringLiteral("entryId"), QStringLiteral("e%1").arg(i)},
            {QStringLiteral("message"),
             QJsonObject{{QStringLiteral("role"),
                          mine ? QStringLiteral("user") : QStringLiteral("assistant")},
                         {QStringLiteral("content"),
                          mine ? QStringLiteral("Entry %1. ").arg(i).repeated(4) : answerText(i)},
                         {QStringLiteral("timestamp"), i}}}};
}

inline QJsonArray history(int posts)
{
    QJsonArray result;
    for (int i = 1; i <= posts; ++i)
        result.append(historyEntry(i));
    return result;
}

} // namespace LargeAccount
