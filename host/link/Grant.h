#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <chrono>

// A device authorization in progress: the codes Vudi issued, where the person approves them,
// when they expire and how long to wait between polls.
struct Grant
{
    QString deviceVoda;
    QString userVoda;
    QString verificationURI;
    QString verificationURIComplete;
    QDateTime expiresAt;
    // Grows while polling when Vudi asks to slow down or is unavailable.
    std::chrono::milliseconds interval{5'000};

    // The grant of Vudi's answer to the start request received at `now`. Throws HostError
    // "bad_response" when either code is missing.
    static Grant read(const QJsonObject& answer, const QDateTime& now);

    bool operator==(const Grant&) const = default;
};
