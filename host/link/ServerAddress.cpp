/*
 * Parses the typed address strictly, then checks scheme, host and transport in turn, throwing at
 * the first that fails.
 */
#include "host/link/ServerAddress.h"

#include "host/HostError.h"

namespace {

HostError notAnAddress()
{
    return HostError(QStringLiteral("invalid_input"),
                     QStringLiteral("Enter the server's address, like https://vudi.example.com."));
}

} // namespace

QUrl serverAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw notAnAddress();
    // QUrl lower-cases the scheme, so compare it as it was typed.
    const QString scheme = text.left(text.indexOf(QLatin1Char(':')));
    const bool secure = scheme == QLatin1String("https");
    if (!secure && scheme != QLatin1String("http"))
        throw notAnAddress();
    if (url.host().isEmpty())
        throw notAnAddress();
    static const QStringList thisComputer = {QStringLiteral("127.0.0.1"),
                                             QStringLiteral("localhost"), QStringLiteral("::1")};
    if (!secure && !thisComputer.contains(url.host()))
        throw HostError(QStringLiteral("invalid_input"),
                        QStringLiteral("Use HTTPS for a server that is not on this computer."));
    return url;
}
