/*
 * Holds the account's API key overview, turns it into display text and carries out revoking and
 * rotating. load() replaces m_overview with the server's answer, and the text methods read from it
 * on each call. A change takes two steps: ask() records the key and action, then confirm() starts
 * act(), which sends the request and reloads the list. A rotation also yields a new secret,
 * announced by its own signal and kept until closeSecret().
 */
#include "app/keys/ApiKeySettings.h"

#include "app/keys/IssuedSecret.h"
#include "app/kit/Words.h"
#include "client/actions/ApiKeyAction.h"
#include "client/actions/KeyListRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QLocale>
#include <QPointer>

namespace {

QString todayKey()
{
    return QStringLiteral("today");
}

QString chargedKey()
{
    return QStringLiteral("chargedTokens");
}

VudiError uncertainRotation(const Record& key)
{
    return VudiError(key.text(QStringLiteral("name")) +
                     QStringLiteral(" may have been rotated without its new secret reaching this "
                                    "device, so its old secret may no longer work. ") +
                     QStringLiteral("Check its prefix below; if it changed, rotate it again and "
                                    "update the apps that use it."));
}

} // namespace

ApiKeySettings::ApiKeySettings(KeysRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ApiKeySettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ApiKeySettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ApiKeySettings::changed);
}

// Gives no text while keys are enabled. Any reason other than "server_disabled" is reported as a
// limit of zero.
std::optional<QString> ApiKeySettings::offText() const
{
    if (m_overview.flag(QStringLiteral("enabled")))
        return std::nullopt;
    if (m_overview.text(QStringLiteral("disabledReason")) == QLatin1String("server_disabled"))
        return QStringLiteral("API keys are off on this server.");
    return QStringLiteral("An administrator set your API limit to zero.");
}

QString ApiKeySettings::baseUrl() const
{
    return m_overview.text(QStringLiteral("baseUrl"));
}

QString ApiKeySettings::today() const
{
    return usage(m_overview.object(todayKey()).number(chargedKey()),
                 m_overview.number(QStringLiteral("effectiveDailyTokenCap")));
}

// Reads like "2 of 10"; a number missing from the overview counts as 0.
QString ApiKeySettings::keyCount() const
{
    return QString::number(m_overview.number(QStringLiteral("keyCount")).value_or(0)) +
           QStringLiteral(" of ") +
           QString::number(m_overview.number(QStringLiteral("maxKeysPerAccount")).value_or(0));
}

QList<Record> ApiKeySettings::keys() const
{
    return m_overview.records(QStringLiteral("keys"));
}

QList<Record> ApiKeySettings::models() const
{
    return m_overview.records(QStringLiteral("models"));
}

// Needs keys to be enabled and room for one more: 9 of 10 allows a new key, 10 of 10 does not. If
// both numbers are missing, 0 < 0 is false, so nothing can be created.
bool ApiKeySettings::canCreate() const
{
    return m_overview.flag(QStringLiteral("enabled")) &&
           m_overview.number(QStringLiteral("keyCount")).value_or(0) <
               m_overview.number(QStringLiteral("maxKeysPerAccount")).value_or(0);
}

// Groups digits by the user's locale: 12500 and 50000 give "12,500 of 50,000 tokens" in US
// English.
QString ApiKeySettings::usage(std::optional<qint64> charged, std::optional<qint64> cap)
{
    const QLocale locale;
    return locale.toString(charged.value_or(0)) + QStringLiteral(" of ") +
           locale.toString(cap.value_or(0)) + QStringLiteral(" tokens");
}

// Builds a line such as "abc… · Active · last used never". Any state other than "expired" reads as
// Active.
QString ApiKeySettings::keyLine(const Record& key)
{
    const QString lastUsed = key.text(QStringLiteral("lastUsedAt"));
    const bool expired = key.text(QStringLiteral("state")) == QLatin1String("expired");
    return key.text(QStringLiteral("prefix")) + QStringLiteral("… · ") +
           (expired ? QStringLiteral("Expired") : QStringLiteral("Active")) +
           QStringLiteral(" · last used ") +
           (lastUsed.isEmpty() ? QStringLiteral("never") : Words::date(lastUsed));
}

QString ApiKeySettings::keyUsage(const Record& key)
{
    return usage(key.object(todayKey()).number(chargedKey()),
                 key.number(QStringLiteral("dailyTokenCap"))) +
           QStringLiteral(" today");
}

void ApiKeySettings::copyBaseUrl()
{
    m_context.copy(baseUrl());
    m_activity.setDone(QStringLiteral("Copied"));
}

// Remembers the request without sending anything; a second call replaces the first. The action is
// stored twice because confirm() empties m_pending, while the title and message must still match
// the question as it closes.
void ApiKeySettings::ask(const Record& key, Action action)
{
    m_pending = Pending{key, action};
    m_asked = action;
    Q_EMIT changed();
}

QString ApiKeySettings::confirmTitle() const
{
    return m_asked == Action::revoke ? QStringLiteral("Revoke key") : QStringLiteral("Rotate key");
}

QString ApiKeySettings::confirmMessage() const
{
    return m_asked == Action::revoke
               ? QStringLiteral("Apps using it stop working at once. This cannot be undone.")
               : QStringLiteral("The old secret stops working at once. The new one is shown once.");
}

void ApiKeySettings::confirm()
{
    if (!m_pending)
        return;
    // Takes the pending request and clears it in one step, so a repeated confirm finds nothing and
    // returns.
    const Pending pending = *std::exchange(m_pending, std::nullopt);
    runDetached(act(pending.key, pending.action), QStringLiteral("changing an API key"));
}

void ApiKeySettings::closeSecret()
{
    if (!m_secret)
        return;
    m_secret.reset();
    Q_EMIT secretChanged();
}

void ApiKeySettings::reload()
{
    runDetached(load(), QStringLiteral("loading the API keys"));
}

// `keeping` leaves an earlier problem in place during the reload; a plain load starts without it.
QCoro::Task<void> ApiKeySettings::load(bool keeping)
{
    const ScreenActivity::Keep keep =
        keeping ? ScreenActivity::Keep::oldProblem : ScreenActivity::Keep::nothing;
    const Change request = KeyListRequest::apiKeys();
    // The overview is replaced only when an answer arrives, so the old keys remain on show until
    // then.
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_overview = answer;
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, keep, request, m_context.api, take);
}

// Does nothing if another activity is running. The key is taken by value because the coroutine
// outlives the caller's copy.
QCoro::Task<void> ApiKeySettings::act(Record key, Action action)
{
    if (busy())
        co_return;
    QPointer<ApiKeySettings> self(this);
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, key, action] {
        return send(key, action);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
    if (!self)
        co_return;
    // Reads the keys again but keeps the problem, so a message that asks the user to check the
    // prefix stays visible beside the fresh list.
    co_await load(true);
}

QCoro::Task<void> ApiKeySettings::send(Record key, Action action)
{
    const ApiKeyAction command =
        action == Action::revoke ? ApiKeyAction::revoke() : ApiKeyAction::rotate();
    const Change request = command.change(key);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<ApiKeySettings> self(this);
    // Revoking yields no secret, so it ends once the request has been sent.
    if (action == Action::revoke) {
        co_await request.send(*api);
        co_return;
    }
    // Prepared before the request because it names the key, for the case where the rotation's
    // outcome is unclear.
    const VudiError uncertain = uncertainRotation(key);
    const ApiKeyAction::Issued issued = co_await issuedSecret(request, api, uncertain);
    // The settings may have been destroyed during the request; the new secret is then not stored.
    if (!self)
        co_return;
    m_secret = issued.secret;
    Q_EMIT secretChanged();
}
