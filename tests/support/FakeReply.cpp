/*
 * Builds replies as plain values. The JSON overloads all end in the one that takes raw bytes,
 * which sets the content type, and the modifiers each return a changed copy, so a shared base
 * reply stays as it was and calls can be chained.
 */
#include "tests/support/FakeReply.h"

#include <QLocale>

#include <QJsonDocument>

FakeReply FakeReply::json(int status, const QJsonObject& body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FakeReply FakeReply::json(int status, const QJsonArray& body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FakeReply FakeReply::json(int status, QByteArray rawJson)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(rawJson);
    reply.headers.append(
        std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=utf-8"));
    return reply;
}

FakeReply FakeReply::error(int status, const QString& message, const QString& code)
{
    return json(status,
                QJsonObject{{QStringLiteral("message"), message}, {QStringLiteral("error"), code}});
}

QByteArray FakeReply::httpDate(const QDateTime& moment)
{
    // The C locale keeps day and month names English on every machine. The moment is turned to UTC
    // first because GMT is literal text: 01:00 at +01:00 on 1 January 2024 gives "Mon, 01 Jan 2024
    // 00:00:00 GMT".
    return QLocale::c()
        .toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

FakeReply FakeReply::withHeader(QByteArray name, QByteArray value) const
{
    FakeReply copy = *this;
    // Appends without replacing, so a name given twice is sent twice.
    copy.headers.append(std::pair(std::move(name), std::move(value)));
    return copy;
}

FakeReply FakeReply::withDelay(std::chrono::milliseconds wait) const
{
    FakeReply copy = *this;
    copy.delay = wait;
    return copy;
}

FakeReply FakeReply::held() const
{
    FakeReply copy = *this;
    copy.hold = true;
    return copy;
}

FakeReply FakeReply::droppedMidway() const
{
    FakeReply copy = *this;
    copy.dropMidway = true;
    return copy;
}
