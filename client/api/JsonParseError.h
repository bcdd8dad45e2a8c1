#pragma once

#include "client/api/Error.h"

#include <QJsonParseError>

// The JSON parser's own complaint about bytes that are not a JSON document.
class JsonParseError : public Error
{
public:
    explicit JsonParseError(const QJsonParseError& error)
        : Error(error.errorString()), m_error(error.error)
    {}

    QJsonParseError::ParseError error() const { return m_error; }

private:
    QJsonParseError::ParseError m_error;
};
