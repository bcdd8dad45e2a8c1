#pragma once

#include "client/api/Record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

// JSON written inline in a test, as a Record or an array; a typo fails the test loudly.
inline QJsonDocument jsonDocument(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << json;
    return document;
}

inline Record jsonRecord(const char* json)
{
    return Record(jsonDocument(json).object());
}

inline QJsonArray jsonArray(const char* json)
{
    return jsonDocument(json).array();
}
