/*
 * Looks up headers and parses the body of a received request; the single-value and presence checks
 * both rest on headerValues, so they share its case-insensitive match.
 */
#include "tests/support/FakeRequest.h"

#include <QJsonDocument>

QByteArray FakeRequest::header(QByteArrayView name) const
{
    const QList<QByteArray> values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> FakeRequest::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

bool FakeRequest::hasHeader(QByteArrayView name) const
{
    // True also for a header sent with an empty value, which header() cannot tell from an absent
    // one.
    return !headerValues(name).isEmpty();
}

QJsonObject FakeRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}
