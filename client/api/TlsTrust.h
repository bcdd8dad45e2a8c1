#pragma once

#include <QSslConfiguration>
#include <optional>

// The certificates a connection trusts, when they are not the system's. Left empty, the
// system's configuration is taken only when a connection is made: building it loads the TLS
// library, which a start that makes no connection has no use for.
using TlsTrust = std::optional<QSslConfiguration>;

// The configuration a request or socket is given.
inline QSslConfiguration configurationOf(const TlsTrust& trust)
{
    return trust ? *trust : QSslConfiguration::defaultConfiguration();
}
