#pragma once

#include <QString>

// Where the device channel stands, with the reason shown to the person when it is not
// connected. Two states are equal when they are the same kind with the same reason.
class ChannelState
{
public:
    enum class Kind
    {
        // No connection; a reconnect may be pending.
        offline,
        // No connection, and none until the channel is started again.
        stopped,
        // A WebSocket request is under way.
        connecting,
        // Vudi answered the hello.
        online,
    };

    static ChannelState offline(QString reason) { return {Kind::offline, std::move(reason)}; }
    static ChannelState stopped(QString reason) { return {Kind::stopped, std::move(reason)}; }
    static ChannelState connecting() { return {Kind::connecting, {}}; }
    static ChannelState online() { return {Kind::online, {}}; }

    Kind kind() const { return m_kind; }
    // Empty while connecting or online.
    const QString& reason() const { return m_reason; }
    bool is(Kind kind) const { return m_kind == kind; }

    bool operator==(const ChannelState&) const = default;

private:
    ChannelState(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}

    Kind m_kind;
    QString m_reason;
};
