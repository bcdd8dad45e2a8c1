#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One JSON object from the server, read only through accessors that never fail: a missing key,
// a null or a value of the wrong type reads as the empty value or the caller's default.
// Copies share the parsed data.
class Record
{
public:
    Record() = default;
    explicit Record(QJsonObject fields) : m_fields(std::move(fields)) {}

    // Accepts a JSON object only: an array is a VudiError, anything unparsable a JsonParseError.
    static Record fromData(const QByteArray& data);
    // An answer's body: as fromData, but an empty body is the empty record.
    static Record fromAnswer(const QByteArray& body);

    const QJsonObject& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    QString text(const QString& key, const QString& fallback = {}) const;
    std::optional<qint64> number(const QString& key) const;
    bool flag(const QString& key) const;
    Record object(const QString& key) const;
    QList<Record> records(const QString& key) const;
    QStringList strings(const QString& key) const;
    Record merging(const QJsonObject& pairs) const;

    QString id() const;
    QString title() const;
    Record execution() const;
    bool archived() const;
    bool isVoda() const;
    bool managed() const;

    friend bool operator==(const Record& a, const Record& b) { return a.m_fields == b.m_fields; }

private:
    QJsonObject m_fields;
};
