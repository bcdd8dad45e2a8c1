/*
 * Builds the JSON objects sent on the live feed, without touching a socket or keeping state. Which
 * frame first() and watch() return depends on which of their optional arguments are set; ping()
 * doubles as the opening frame when no chat is followed.
 */
#include "app/workspace/LiveFeedFrames.h"

namespace {

QString typeKey()
{
    return QStringLiteral("type");
}

QString watchType()
{
    return QStringLiteral("voda.watch");
}

bool openVodaSession(const QList<Record>& chats, const std::optional<QString>& selected)
{
    if (!selected)
        return false;
    // The first chat with the selected ID decides. A selection missing from the list counts as no
    // Voda session, which leads watch() to the overview.
    for (const Record& chat : chats) {
        if (chat.id() == *selected)
            return chat.isVoda();
    }
    return false;
}

} // namespace

QJsonObject LiveFeedFrames::subscribe(const QString& chat)
{
    return {{typeKey(), QStringLiteral("subscribe")}, {QStringLiteral("chatId"), chat}};
}

QJsonObject LiveFeedFrames::ping()
{
    return {{typeKey(), QStringLiteral("ping")}};
}

QJsonObject LiveFeedFrames::first(const std::optional<QString>& chat)
{
    return chat ? subscribe(*chat) : ping();
}

QJsonObject LiveFeedFrames::watch(const std::optional<QString>& device,
                                  const std::optional<QString>& chat, const QList<Record>& chats,
                                  const std::optional<QString>& selected)
{
    // The device wins: with both a device and a chat given, the frame carries no "chatId".
    if (device)
        return {{typeKey(), watchType()},
                {QStringLiteral("view"), QStringLiteral("device")},
                {QStringLiteral("deviceId"), *device}};
    if (chat && openVodaSession(chats, selected))
        return {{typeKey(), watchType()},
                {QStringLiteral("view"), QStringLiteral("session")},
                {QStringLiteral("chatId"), *chat}};
    return {{typeKey(), watchType()}, {QStringLiteral("view"), QStringLiteral("overview")}};
}
