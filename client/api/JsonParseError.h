#pragma once

#include <QByteArray>
#include <QJsonParseError>
#include <exception>

// The JSON parser's own complaint about bytes that are not a JSON document.
class JsonParseError : public std::exception
{
public:
    explicit JsonParseError(const QJsonParseError& error)
        : m_error(error.error), m_utf8(error.errorString().toUtf8())
    {}

    QJsonParseError::ParseError error() const { return m_error; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QJsonParseError::ParseError m_error;
    QByteArray m_utf8;
};
