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

    QCoro::Task<Record> send(VudiAPI& api, Cancellation cancellation = {}) const;

    friend bool operator==(const Change&, const Change&) = default;
};
