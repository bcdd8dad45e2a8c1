#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace Wire {

// The codec's refusal of a frame: one of "frame_too_large", "bad_json", "unknown_type",
// "unsupported_protocol" or "bad_frame".
class Refused : public std::exception
{
public:
    explicit Refused(QString reason) : m_reason(std::move(reason)), m_utf8(m_reason.toUtf8()) {}

    const QString& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    bool operator==(const Refused& other) const { return m_reason == other.m_reason; }

private:
    QString m_reason;
    QByteArray m_utf8;
};

} // namespace Wire
