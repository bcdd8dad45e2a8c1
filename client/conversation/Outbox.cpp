/*
 * Keeps one prompt body per chat and decides whether a failed send is worth repeating. body()
 * comes first, settle() judges how the send ended, and backoff() spaces the resends while the
 * entry is still held.
 */
#include "client/conversation/Outbox.h"

#include "client/api/VudiError.h"

QJsonObject Outbox::body(const QString& chat, const QString& key,
                         const std::function<QJsonObject()>& build)
{
    const auto held = m_sent.constFind(chat);
    if (held != m_sent.cend() && held->key == key)
        return held->body;
    QJsonObject built = build();
    // A new message key replaces the chat's previous entry and starts its resend count at zero.
    m_sent.insert(chat, Held{key, built, 0});
    return built;
}

bool Outbox::settle(const QString& chat, const QString& key, std::exception_ptr error)
{
    const auto held = m_sent.constFind(chat);
    // A late result for a replaced key must not drop the newer body.
    if (held == m_sent.cend() || held->key != key)
        return false;
    if (!error || !uncertain(error)) {
        m_sent.remove(chat);
        return false;
    }
    return true;
}

std::optional<std::chrono::seconds> Outbox::backoff(const QString& chat, const QString& key)
{
    const auto held = m_sent.find(chat);
    if (held == m_sent.end() || held->key != key || held->tries >= maximumResends)
        return std::nullopt;
    // The old count sets the wait, so counts 0, 1 and 2 give 2, 4 and 8.
    const int tries = held->tries++;
    return std::chrono::seconds(2 << tries);
}

QMap<QString, QString> Outbox::pending() const
{
    QMap<QString, QString> result;
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it)
        result.insert(it.key(), it->key);
    return result;
}

void Outbox::forget(const QString& chat)
{
    m_sent.remove(chat);
}

bool Outbox::uncertain(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const VudiError& failure) {
        return failure.status() < 400 || failure.status() > 499;
    } catch (...) {
        return true;
    }
}
