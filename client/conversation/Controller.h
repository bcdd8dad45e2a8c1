#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class Record;

// This application as a driver of Voda sessions: the kind of client and the sign-in's client id.
struct Controller
{
    QString kind;
    QString id;

    // The controller of this application. The server checks the kind against the clients it
    // lets drive a computer, so it stays "macos" on every desktop.
    static Controller application(QString clientId);

    // {"kind", "id"}: the "client" object of control requests and prompt bodies.
    QJsonObject fields() const;
    // Whether `record` (a session's "controller") names this client.
    bool owns(const Record& record) const;
    // Whether a computer can be driven from this client at all.
    bool supports(const std::optional<Record>& device) const;

    friend bool operator==(const Controller&, const Controller&) = default;
};
