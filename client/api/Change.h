#pragma once

#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QJsonObject>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// One prepared request, built by a request action without touching the network.
struct Change
{
    QString path;
    QString method;
    std::optional<QJsonObject> body;
    QueryItems query;

    static Change get(QString path, QueryItems query = {});
    static Change post(QString path, std::optional<QJsonObject> body = std::nullopt,
                       QueryItems query = {});
    static Change patch(QString path, QJsonObject body, QueryItems query = {});
    static Change put(QString path, QJsonObject body, QueryItems query = {});
    static Change remove(QString path, std::optional<QJsonObject> body = std::nullopt,
                         QueryItems query = {});

    // Two overloads rather than a default argument, so that a co_await on send() makes no
    // temporary in the caller's coroutine (see CONTRIBUTING.md).
    QCoro::Task<Record> send(VudiAPI& api) const;
    QCoro::Task<Record> send(VudiAPI& api, Cancellation cancellation) const;
    // The answer's body unparsed, for a caller that can tell an answer it already holds
    // without parsing it again.
    QCoro::Task<QByteArray> fetch(VudiAPI& api, Cancellation cancellation) const;

    friend bool operator==(const Change&, const Change&) = default;
};
