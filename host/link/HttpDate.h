#pragma once

#include <QByteArray>
#include <QDateTime>
#include <optional>

// The time of an HTTP "Date" header ("Sun, 06 Nov 1994 08:49:37 GMT"); nothing when the text
// is not one.
std::optional<QDateTime> readHttpDate(const QByteArray& text);
