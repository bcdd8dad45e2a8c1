#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// The prompt body held per chat so that a delivery that may have reached the server is resent
// byte for byte, request key included, and the server can recognise the repetition.
class Outbox
{
public:
    // The body held for this chat and message key, or a new one from `build` (whose error
    // passes through with nothing held).
    QJsonObject body(const QString& chat, const QString& key,
                     const std::function<QJsonObject()>& build);
    // Whether the delivery is still uncertain after a send that ended with `error` (null for
    // success). Success and 4xx answers drop the held body.
    bool settle(const QString& chat, const QString& key, std::exception_ptr error);
    // The wait before the next resend: 2, 4 and 8 s, then nothing.
    std::optional<std::chrono::seconds> backoff(const QString& chat, const QString& key);
    // Chat id → message key of every held delivery.
    QMap<QString, QString> pending() const;
    void forget(const QString& chat);

    // True unless the error is a 4xx answer: the server understood and refused the prompt.
    static bool uncertain(std::exception_ptr error);

    static constexpr int maximumResends = 3;

private:
    struct Held
    {
        QString key;
        QJsonObject body;
        int tries = 0;
    };

    QHash<QString, Held> m_sent;
};
