#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// One request an agent made to the loopback server.
struct LoopbackRequest
{
    // Exactly as sent; never upper-cased or checked.
    QString method;
    // The target up to its first "?", not percent-decoded.
    QString path;
    // Names lower-cased, values trimmed; a repeated name keeps its last value.
    QHash<QString, QString> headers;
    QByteArray body;

    QString header(const QString& name) const { return headers.value(name); }
};
