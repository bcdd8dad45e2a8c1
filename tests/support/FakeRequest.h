#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <utility>

// One request as the fake server received it.
struct FakeRequest
{
    QByteArray method;
    // The target's path with %XX decoded, without the query.
    QString path;
    // The request target exactly as sent.
    QByteArray rawTarget;
    // Only %XX is decoded, so a "+" that arrives stays a "+".
    QMap<QString, QString> query;
    // Names lower-cased, in the order received; repeated headers are all kept.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first value of the header, empty when absent; the name in any case.
    QByteArray header(QByteArrayView name) const;
    QList<QByteArray> headerValues(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The body read as a JSON object; empty when it is not one.
    QJsonObject json() const;
};
