#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

// A chat or project that the share program may offer as the destination of a shared item.
struct ShareTarget
{
    QString id;
    QString title;
    bool project = false;

    QJsonObject toJson() const;
    // All three keys are required: two strings and a boolean.
    static std::optional<ShareTarget> fromJson(const QJsonValue& value);

    friend bool operator==(const ShareTarget&, const ShareTarget&) = default;
};

size_t qHash(const ShareTarget& target, size_t seed = 0);
