#pragma once

#include "client/api/Origin.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// What the sign-in web view does with one navigation.
enum class SignInNavigation
{
    allow,
    cancel,
    // Cancelled here; the address goes back to the server.
    replay
};

// The start of the server's OAuth callback address, encoded as a navigation's full address is:
// the server's origin, the callback's path and "?".
QString signInCallbackPrefix(const Origin& origin);

// The rule for every navigation of the sign-in web view: the callback is caught, https and
// about pages load, everything else is cancelled. The callback is replayed at most once.
class SignInCoordinator
{
public:
    explicit SignInCoordinator(QString callbackPrefix) : m_prefix(std::move(callbackPrefix)) {}

    SignInNavigation decide(const QUrl& url);

private:
    QString m_prefix;
    bool m_done = false;
};

// The MCP OAuth sign-in sheet: the provider's page, and the callback handed back to the server
// with the person's session. `finished` gets true (signed in), false (failed) or none (closed).
class OAuthSignIn : public QObject
{
    Q_OBJECT

public:
    using Finished = std::function<void(std::optional<bool>)>;

    OAuthSignIn(std::shared_ptr<VudiAPI> api, QUrl address, Finished finished,
                QObject* parent = nullptr);

    const QUrl& address() const { return m_address; }
    // Whether the web view may follow this navigation; a caught callback starts its replay.
    bool navigate(const QUrl& url);
    void close();

private:
    QCoro::Task<void> replay(QUrl callback);

    std::shared_ptr<VudiAPI> m_api;
    QUrl m_address;
    Finished m_finished;
    SignInCoordinator m_coordinator;
};
