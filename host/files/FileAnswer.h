#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The answer to one file request: a payload that goes out first as chunk frames of `type`, and
// the small result of the call's "rpc.res".
struct FileAnswer
{
    QString type;
    QByteArray payload;
    QJsonObject result;
};
