#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/FakeRequest.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class FakeSocketClient;
class FakeSocketEndpoint;
class FakeVudi;

// The device side of a fake Vudi server, for tests that sign a computer in and host on it: the
// device sign-in (authorize, then token polls answered "authorization_pending" until the test
// approves), rename, refresh and revoke; the device's folder records with their two grants; and
// the device channel, whose every hello is acknowledged with the capabilities given. With a
// clock of its own, Vudi refuses what was signed too far from its time, as the real one does.
class FakeVudiDevice : public QObject
{
    Q_OBJECT

public:
    explicit FakeVudiDevice(FakeVudi& vudi, QObject* parent = nullptr);

    static QString userCode() { return QStringLiteral("WDJB-MJHT"); }
    static QString deviceId() { return QStringLiteral("device-1"); }
    static QString deviceName() { return QStringLiteral("Workstation"); }
    static QString email() { return QStringLiteral("ana@example.com"); }

    // The page the grant names for approval; "complete" carries the code.
    QString verificationPage(bool complete) const;
    // The next token poll issues tokens for the approving account.
    void approve() { m_approved = true; }
    // How many token polls came so far.
    int polls() const { return m_polls; }

    // How far from Vudi's time a signed request may be.
    static constexpr std::chrono::seconds signatureWindow{300};
    // Vudi keeps this time: every answer tells it, and signed requests and channel handshakes
    // signed outside the window are refused with 401 "invalid_signature".
    void setClock(std::function<QDateTime()> vudiNow);
    // The signed requests and handshakes refused so far for their time.
    const QList<FakeRequest>& clockRefusals() const { return m_clockRefusals; }

    // Folder records by id, as Vudi holds them.
    const QMap<QString, QJsonObject>& workspaces() const { return m_workspaces; }

    FakeSocketEndpoint* channel() const { return m_channel; }
    // Every hello frame of every connection, in order of arrival.
    const QList<QJsonObject>& hellos() const { return m_hellos; }
    // Every frame the hosts sent after their hello, markers included.
    const QList<QJsonObject>& frames() const { return m_frames; }
    // Sends a frame to the newest connection; false when there is none.
    bool send(QJsonObject frame) const;

private:
    void connected(FakeSocketClient* client);
    // Vudi's refusal of a request signed outside the window; none for one on time.
    std::optional<FakeReply> offClock(const FakeRequest& request);
    void route(const QString& id);

    FakeVudi& m_vudi;
    FakeSocketEndpoint* m_channel;
    bool m_approved = false;
    int m_polls = 0;
    int m_tokens = 0;
    QMap<QString, QJsonObject> m_workspaces;
    QList<QJsonObject> m_hellos;
    QList<QJsonObject> m_frames;
    bool m_checksClock = false;
    QList<FakeRequest> m_clockRefusals;
};
