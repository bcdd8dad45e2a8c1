/*
 * Scripts a FakeVudi with the routes of a device's sign-in, its folder records and its channel,
 * and keeps what the client did for the test to read. All routes are set up in the constructor
 * except those of a single folder, which route adds when the folder is created. Once setClock has
 * been called, offClock guards the token, refresh and revoke routes and the channel handshake; the
 * other routes do not consult it. On the channel, connected sorts incoming frames into hellos and
 * the rest, and send goes the other way.
 */
#include "tests/support/FakeVudiDevice.h"

#include "tests/support/FakeSocketClient.h"
#include "tests/support/FakeSocketEndpoint.h"
#include "tests/support/FakeVudi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

namespace {

const QString workspacesPath = QStringLiteral("/api/voda/device/workspaces");

// Number 2 gives access-2 and refresh-2, so a test can tell from the text which grant a token came
// from.
QJsonObject tokens(int number)
{
    return {{QStringLiteral("access_token"), QStringLiteral("access-%1").arg(number)},
            {QStringLiteral("refresh_token"), QStringLiteral("refresh-%1").arg(number)},
            {QStringLiteral("expires_in"), 900}};
}

QString text(QJsonObject frame)
{
    // Every frame sent from this side gets its version here; a "v" set by the caller is
    // overwritten.
    frame.insert(QStringLiteral("v"), 1);
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

} // namespace

// The handlers capture this and stay registered in vudi, so the device has to live as long as vudi
// may still serve requests.
FakeVudiDevice::FakeVudiDevice(FakeVudi& vudi, QObject* parent)
    : QObject(parent), m_vudi(vudi), m_channel(vudi.websocket(u"/api/voda/connect"))
{
    vudi.on("POST", u"/api/voda/device/authorize", [this](const FakeRequest&) {
        return FakeReply::json(
            200, QJsonObject{{QStringLiteral("device_voda"), QStringLiteral("device-code-1")},
                             {QStringLiteral("user_voda"), userCode()},
                             {QStringLiteral("verification_uri"), verificationPage(false)},
                             {QStringLiteral("verification_uri_complete"), verificationPage(true)},
                             {QStringLiteral("expires_in"), 900},
                             {QStringLiteral("interval"), 5}});
    });
    vudi.on("POST", u"/api/voda/device/token", [this](const FakeRequest& request) {
        // Checked before the count, so a poll refused for its time shows up in clockRefusals and
        // not in polls.
        if (const std::optional<FakeReply> refused = offClock(request))
            return *refused;
        ++m_polls;
        if (!m_approved)
            return FakeReply::error(400, QStringLiteral("Not approved yet."),
                                    QStringLiteral("authorization_pending"));
        // Refresh draws on the same counter, so no pair is issued twice: the first sign-in yields
        // access-1 and a refresh after it access-2. Approval is not used up, so a further poll is
        // granted again.
        QJsonObject answer = tokens(++m_tokens);
        answer.insert(QStringLiteral("device"),
                      QJsonObject{{QStringLiteral("id"), deviceId()},
                                  {QStringLiteral("name"), deviceName()}});
        answer.insert(QStringLiteral("account"),
                      QJsonObject{{QStringLiteral("id"), QStringLiteral("account-1")},
                                  {QStringLiteral("email"), email()},
                                  {QStringLiteral("name"), QStringLiteral("Ana")}});
        return FakeReply::json(200, answer);
    });
    vudi.on("POST", u"/api/voda/device/refresh", [this](const FakeRequest& request) {
        // The argument of value_or is built either way, so the counter moves on even when the
        // refresh is refused.
        return offClock(request).value_or(FakeReply::json(200, tokens(++m_tokens)));
    });
    vudi.on("POST", u"/api/voda/device/revoke", [this](const FakeRequest& request) {
        return offClock(request).value_or(FakeReply::json(200, QJsonObject()));
    });
    m_channel->setGate([this](const FakeRequest& request) { return offClock(request); });
    // The new name is echoed but not stored: a later token answer still carries deviceName().
    vudi.on("PATCH", u"/api/voda/device", [](const FakeRequest& request) {
        return FakeReply::json(
            200, QJsonObject{{QStringLiteral("device"),
                              QJsonObject{{QStringLiteral("id"), deviceId()},
                                          {QStringLiteral("name"),
                                           request.json().value(QLatin1String("name"))}}}});
    });
    vudi.on("GET", workspacesPath, [this](const FakeRequest&) {
        QJsonArray listed;
        // QMap walks its keys in text order, so the list is sorted by id and ws-10 comes before
        // ws-2.
        for (const QJsonObject& record : std::as_const(m_workspaces))
            listed.append(record);
        return FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), listed}});
    });
    vudi.on("POST", workspacesPath, [this](const FakeRequest& request) {
        const QString id = QStringLiteral("ws-%1").arg(m_workspaces.size() + 1);
        QJsonObject record = request.json();
        // Inserted after the client's fields, so the server's id and the two grants, both off at
        // first, win over anything the body says about them.
        record.insert(QStringLiteral("id"), id);
        record.insert(QStringLiteral("appControl"), false);
        record.insert(QStringLiteral("tavroDelegation"), false);
        m_workspaces.insert(id, record);
        // The record's own PATCH and DELETE exist only from here on; until then such a path gets
        // the server's answer for unknown routes.
        route(id);
        return FakeReply::json(200, QJsonObject{{QStringLiteral("workspace"), record}});
    });
    connect(m_channel, &FakeSocketEndpoint::clientConnected, this, &FakeVudiDevice::connected);
}

void FakeVudiDevice::setClock(std::function<QDateTime()> vudiNow)
{
    // Without this flag offClock lets everything through, so tests that set no clock need not sign
    // their requests with a time.
    m_checksClock = true;
    m_vudi.setClock(std::move(vudiNow));
}

std::optional<FakeReply> FakeVudiDevice::offClock(const FakeRequest& request)
{
    if (!m_checksClock)
        return std::nullopt;
    bool number = false;
    // A missing or non-numeric timestamp leaves number false and is refused like a late one.
    const qint64 signedAt = request.header("x-velquarin-timestamp").toLongLong(&number);
    const qint64 off = signedAt - m_vudi.now().toSecsSinceEpoch();
    // The limit is inclusive on both sides: with the clock at 1000 and a window of 300, timestamps
    // 700 and 1300 pass while 699 and 1301 are refused.
    if (number && std::abs(off) <= signatureWindow.count())
        return std::nullopt;
    m_clockRefusals.append(request);
    return FakeReply::error(401, QStringLiteral("The request's signature has expired."),
                            QStringLiteral("invalid_signature"));
}

QString FakeVudiDevice::verificationPage(bool complete) const
{
    return m_vudi.originText() + QStringLiteral("/device") +
           (complete ? QStringLiteral("?code=") + userCode() : QString());
}

void FakeVudiDevice::route(const QString& id)
{
    const QString path = workspacesPath + QLatin1Char('/') + id;
    m_vudi.on("PATCH", path, [this, id](const FakeRequest& request) {
        QJsonObject& record = m_workspaces[id];
        const QJsonObject change = request.json();
        // A shallow merge: keys in the change replace the stored values whole, and keys it leaves
        // out stay as they were.
        for (auto it = change.begin(); it != change.end(); ++it)
            record.insert(it.key(), it.value());
        return FakeReply::json(200, QJsonObject{{QStringLiteral("workspace"), record}});
    });
    m_vudi.on("DELETE", path, [this, id](const FakeRequest&) {
        m_workspaces.remove(id);
        return FakeReply::json(200, QJsonObject());
    });
}

void FakeVudiDevice::connected(FakeSocketClient* client)
{
    connect(client, &FakeSocketClient::textReceived, this, [this, client](const QString& sent) {
        const QJsonObject frame = QJsonDocument::fromJson(sent.toUtf8()).object();
        // Text that is not a JSON object parses to an empty object, has no type, and so lands in
        // m_frames as an empty frame.
        if (frame.value(QLatin1String("type")).toString() != QLatin1String("hello")) {
            m_frames.append(frame);
            return;
        }
        m_hellos.append(frame);
        client->sendText(text({{QStringLiteral("type"), QStringLiteral("hello.ack")},
                               {QStringLiteral("capabilities"), QJsonArray()}}));
    });
}

bool FakeVudiDevice::send(QJsonObject frame) const
{
    FakeSocketClient* client = m_channel->lastClient();
    // The newest client is null before the first connection and may since have closed; an older
    // connection that is still open is not tried.
    if (!client || !client->isConnected())
        return false;
    client->sendText(text(std::move(frame)));
    return true;
}
