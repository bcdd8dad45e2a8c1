#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <utility>

// What the fake server answers to one request, and how it misbehaves while doing so.
struct FakeReply
{
    int status = 200;
    QByteArray body;
    // Sent in this order after the status line; a name may repeat (several "Set-Cookie").
    // Content-Length is always added by the server.
    QList<std::pair<QByteArray, QByteArray>> headers{};
    // Wait this long before answering.
    std::chrono::milliseconds delay{0};
    // Answer only once the test releases the request's path; never, if it does not.
    bool hold = false;
    // Announce a longer body than is sent, send half of it, then close the connection.
    bool dropMidway = false;

    static FakeReply json(int status, const QJsonObject& body);
    static FakeReply json(int status, const QJsonArray& body);
    static FakeReply json(int status, QByteArray rawJson);
    // The server's error answer: {"message": message, "error": code}.
    static FakeReply error(int status, const QString& message, const QString& code);

    // The value of a Date header telling that moment.
    static QByteArray httpDate(const QDateTime& moment);

    // Copies with one thing changed, so replies read as one expression.
    FakeReply withHeader(QByteArray name, QByteArray value) const;
    FakeReply withDelay(std::chrono::milliseconds wait) const;
    FakeReply held() const;
    FakeReply droppedMidway() const;
};
