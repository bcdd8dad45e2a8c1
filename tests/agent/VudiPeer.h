#pragma once

#include "host/channel/Wire.h"
#include "host/signing/Sha256Hex.h"
#include "tests/support/FakeSocketClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>

// Vudi's side of the device channel during a real agent run. It keeps every frame the host
// sends, reports each one handled at once (so the host's send window never stays shut while
// the agent prints its many events), and takes the agent's journal as Vudi does: chunks joined
// into one pass, a snapshot replacing what it holds, an append checked against its end, every
// pass acknowledged with the offset and digest it now holds.
class VudiPeer
{
public:
    explicit VudiPeer(FakeSocketClient& client) : m_client(client)
    {
        m_connection = QObject::connect(&client, &FakeSocketClient::textReceived, &client,
                                        [this](const QString& text) { take(text); });
    }

    ~VudiPeer() { QObject::disconnect(m_connection); }

    VudiPeer(const VudiPeer&) = delete;
    VudiPeer& operator=(const VudiPeer&) = delete;

    void send(QJsonObject frame)
    {
        frame.insert(QStringLiteral("v"), Wire::protocolVersion);
        m_client.sendText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    // The frames of this type received since the peer started listening, in order.
    QList<QJsonObject> frames(const QString& type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : m_frames)
            if (frame.value(QLatin1String("type")).toString() == type)
                found.append(frame);
        return found;
    }

    // The "session.event" frames whose event has this type.
    QList<QJsonObject> events(const QString& type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : frames(QStringLiteral("session.event")))
            if (frame.value(QLatin1String("event"))
                    .toObject()
                    .value(QLatin1String("type"))
                    .toString() == type)
                found.append(frame);
        return found;
    }

    // The journal bytes Vudi holds after the acknowledged passes.
    const QByteArray& replica() const { return m_replica; }
    // A replicate frame broke the rules: its offset did not continue the replica, or its data
    // was no Base64.
    const QStringList& faults() const { return m_faults; }

private:
    void take(const QString& text)
    {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        m_frames.append(frame);
        send({{QStringLiteral("type"), QStringLiteral("flow")},
              {QStringLiteral("handled"), m_client.texts().size()}});
        if (frame.value(QLatin1String("type")).toString() == QLatin1String("replicate"))
            replicate(frame);
    }

    void replicate(const QJsonObject& frame)
    {
        const auto data =
            QByteArray::fromBase64Encoding(frame.value(QLatin1String("data")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!data) {
            m_faults.append(QStringLiteral("undecodable chunk"));
            return;
        }
        m_pass += *data;
        if (!frame.value(QLatin1String("last")).toBool())
            return;
        const QByteArray body = std::exchange(m_pass, {});
        const qint64 offset = frame.value(QLatin1String("offset")).toInteger();
        if (frame.value(QLatin1String("mode")).toString() == QLatin1String("snapshot")) {
            m_replica = body;
            if (offset != body.size())
                m_faults.append(
                    QStringLiteral("snapshot offset %1 for %2 bytes").arg(offset).arg(body.size()));
        } else if (offset == m_replica.size() &&
                   frame.value(QLatin1String("prefixSha256")).toString() == sha256Hex(m_replica)) {
            m_replica += body;
        } else {
            m_faults.append(
                QStringLiteral("append at %1 onto %2 bytes").arg(offset).arg(m_replica.size()));
        }
        send({{QStringLiteral("type"), QStringLiteral("replicate.ack")},
              {QStringLiteral("chatId"), frame.value(QLatin1String("chatId"))},
              {QStringLiteral("generation"), frame.value(QLatin1String("generation"))},
              {QStringLiteral("offset"), m_replica.size()},
              {QStringLiteral("sha256"), sha256Hex(m_replica)}});
    }

    FakeSocketClient& m_client;
    QMetaObject::Connection m_connection;
    QList<QJsonObject> m_frames;
    QByteArray m_pass;
    QByteArray m_replica;
    QStringList m_faults;
};
