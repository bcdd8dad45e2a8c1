#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

// The Ed25519 signing key of this installation. It signs the requests that present a
// credential to Vudi, so that a stolen token is useless without this computer's key.
class InstallationKey
{
public:
    // A new key from the system's secure random source.
    InstallationKey();
    // The key with this raw private form; throws HostError unless it is 32 bytes.
    explicit InstallationKey(const QByteArray& raw);

    // The 32 raw bytes of the private key.
    const QByteArray& raw() const { return m_raw; }
    // The 32 raw bytes of the public key as base64url text (43 characters).
    QString publicKey() const;

    // The three signature headers over method, path, time, nonce and the digest of `bind`.
    // Without a nonce a fresh one is drawn (16 random bytes, 22 characters).
    QMap<QByteArray, QByteArray> headers(const QString& method, const QString& path,
                                         const QString& bind, const QDateTime& now,
                                         const std::optional<QString>& nonce = {}) const;

private:
    QByteArray m_raw;
    QByteArray m_public;
};
