/*
 * Compares the chats, coworkers and inbox items on the server with a stored ledger and turns the
 * differences into desktop notifications. The loop and enable both go through check, which queues
 * run on a serial chain; run picks a client, reads the lists, stores the updated ledger and only
 * then posts. The owner or the ledger can change at a co_await, so run compares the stored ledger
 * with its own copy after the reads and around each post, and stops when they differ. A 401 leads
 * to expired while the ledger is still current.
 */
#include "app/share/BackgroundAlerts.h"

#include "app/account/Vault.h"
#include "app/share/Handoff.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/Workspace.h"
#include "client/actions/AlertCheckRequest.h"
#include "client/actions/ListRequest.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "client/stores/Preferences.h"
#include "client/stores/UserNotifications.h"

#include <QSet>
#include <chrono>

namespace {

constexpr std::chrono::seconds interval{60};

// The records under `key`; none for a failure other than 401, which is thrown on.
QCoro::Task<std::optional<QList<Record>>> read(VudiAPI& api, Change change, QString key)
{
    std::optional<Record> answer;
    try {
        answer = co_await change.send(api);
    } catch (const VudiError& error) {
        // Thrown from inside this handler, so the catch-all below cannot swallow it. Other
        // statuses fall through and leave the answer empty.
        if (error.status() == 401)
            throw VudiError(error.message(), 401, error.code());
    } catch (...) {
    }
    if (!answer)
        co_return std::nullopt;
    co_return answer->records(key);
}

// Absent means the coworkers could not be read, which is kept apart from an empty set, where
// nobody is muted or archived.
std::optional<QSet<QString>> silenced(const std::optional<QList<Record>>& coworkers)
{
    if (!coworkers)
        return std::nullopt;
    QSet<QString> ids;
    for (const Record& coworker : *coworkers)
        if (coworker.flag(QStringLiteral("muted")) ||
            coworker.text(QStringLiteral("state")) == QLatin1String("archived"))
            ids.insert(coworker.text(QStringLiteral("id")));
    return ids;
}

// Handoff::routeOf reads these two keys back when the notification is tapped, so both places must
// agree on the names.
QVariantMap userInfo(const SignIn& owner, const LocalAlert& alert)
{
    QVariantMap info{{QStringLiteral("owner"), owner.key()}};
    if (alert.chat)
        info.insert(QStringLiteral("chat"), *alert.chat);
    return info;
}

} // namespace

BackgroundAlerts::BackgroundAlerts(Handoff& handoff, SessionConfiguration network, Clock& clock,
                                   QObject* parent)
    : QObject(parent), m_handoff(handoff), m_network(std::move(network)), m_clock(clock)
{}

QString BackgroundAlerts::refused()
{
    return QStringLiteral("Allow notifications for Velquarin Voda in Settings, then try again.");
}

bool BackgroundAlerts::enabled() const
{
    return m_handoff.alertStore().enabled();
}

// With nobody signed in the ledger alone decides, so a check from the saved sign-in can go on. A
// removed ledger compares unequal, so turning alerts off also stops a running check.
bool BackgroundAlerts::current(const AlertLedger& ledger) const
{
    const std::optional<SignIn>& owner = m_handoff.owner();
    return m_handoff.alertStore().ledger() == ledger && (!owner || *owner == ledger.owner());
}

QCoro::Task<std::optional<QString>> BackgroundAlerts::enable()
{
    // A copy, because the owner may change while the permission request is pending and is compared
    // afterwards.
    const std::optional<SignIn> owner = m_handoff.owner();
    if (!owner)
        co_return std::nullopt;
    bool granted = false;
    try {
        granted = co_await m_handoff.notifications().requestAuthorization();
    } catch (...) {
    }
    if (m_handoff.owner() != owner)
        co_return std::nullopt;
    if (!granted)
        co_return refused();
    const AlertLedger fresh(*owner);
    if (!m_handoff.alertStore().setLedger(fresh))
        co_return Preferences::notSaved();
    // What exists now is only taken stock of, so none of it is announced later.
    co_await check(false);
    co_return std::nullopt;
}

std::optional<QString> BackgroundAlerts::disable()
{
    // The ledger goes first: a check suspended in the middle of a post then finds it gone and
    // takes its own notification back.
    if (!m_handoff.alertStore().setLedger(std::nullopt))
        return Preferences::notSaved();
    m_handoff.notifications().removeAll();
    return std::nullopt;
}

QCoro::Task<void> BackgroundAlerts::check(bool post)
{
    std::function<QCoro::Task<void>()> operation = [this, post] {
        return run(post);
    };
    co_await m_checks.run(std::move(operation));
}

QCoro::Task<void> BackgroundAlerts::loop(Cancellation cancellation,
                                         std::function<bool()> applicationActive)
{
    while (!cancellation.isCancelled()) {
        // The loop keeps ticking while alerts are off, so turning them on needs no restart.
        if (enabled()) {
            const bool post = !applicationActive();
            co_await check(post);
        }
        if (cancellation.isCancelled())
            co_return;
        try {
            co_await m_clock.sleep(interval, cancellation);
        } catch (const Cancelled&) {
            co_return;
        }
    }
}

QCoro::Task<void> BackgroundAlerts::run(bool post)
{
    BackgroundAlertStore& store = m_handoff.alertStore();
    // Read when the queued check gets its turn, so one queued before alerts were turned off does
    // nothing.
    const std::optional<AlertLedger> stored = store.ledger();
    if (!stored)
        co_return;
    const AlertLedger start = *stored;

    std::shared_ptr<VudiAPI> api;
    std::optional<QString> cookie;
    // A live workspace of the ledger's owner lends its client. If someone is signed in but that
    // does not hold, the check ends. With nobody signed in, a client is built from the saved
    // credentials.
    if (Workspace* live = store.workspace(); live && m_handoff.owner() == start.owner()) {
        api = live->sharedApi();
    } else if (m_handoff.owner()) {
        co_return;
    } else {
        std::optional<Credentials> saved;
        // The check runs on its own, so it never asks the person to unlock the keyring.
        try {
            saved = co_await Vault::read(m_handoff.secrets(), SecretStore::Unlock::never);
        } catch (...) {
        }
        if (!saved || saved->origin != start.owner().origin ||
            saved->client != start.owner().client)
            co_return;
        try {
            const Origin origin(saved->origin);
            api = std::make_shared<VudiAPI>(origin, saved->token, m_network, m_clock);
        } catch (...) {
            co_return;
        }
        // Lets expired tell whether the vault still holds the token that was refused. It stays
        // empty when the client came from a workspace.
        cookie = saved->token;
    }

    // Taken before the requests, so the review gets the time at which reading began.
    const QDateTime at = m_clock.wallTime();
    std::optional<QList<Record>> chats;
    std::optional<QList<Record>> coworkers;
    std::optional<QList<Record>> inbox;
    std::exception_ptr unauthorised;
    try {
        const Change chatRead = ListRequest::chats();
        const QString chatKey = QLatin1String("chats");
        chats = co_await read(*api, chatRead, chatKey);
        const Change coworkerRead = AlertCheckRequest::coworkers();
        const QString coworkerKey = QLatin1String("agents");
        coworkers = co_await read(*api, coworkerRead, coworkerKey);
        // If the coworkers or the inbox could not be read, the review still runs on the chats and
        // is told what is absent.
        if (coworkers) {
            const Change inboxRead = AlertCheckRequest::inbox();
            const QString inboxKey = QLatin1String("items");
            inbox = co_await read(*api, inboxRead, inboxKey);
        }
    } catch (...) {
        // A handler may not contain co_await, so the error is kept and dealt with after it.
        unauthorised = std::current_exception();
    }
    if (unauthorised) {
        if (current(start))
            co_await expired(unauthorised, cookie);
        co_return;
    }
    // Without chats the stored ledger is left as it was, and the next check starts from the same
    // state.
    if (!chats || !current(start))
        co_return;

    AlertLedger reviewed = start;
    const std::optional<QSet<QString>> quiet = silenced(coworkers);
    const QList<LocalAlert> alerts = reviewed.review(*chats, inbox, quiet, at);
    // Stored before anything is posted, so that nothing is announced twice.
    store.setLedger(reviewed);
    if (!post)
        co_return;
    UserNotifications& notifications = m_handoff.notifications();
    for (const LocalAlert& alert : alerts) {
        const QVariantMap info = userInfo(start.owner(), alert);
        // From here the stored ledger has to equal the reviewed one, which has replaced the one
        // the check started from.
        if (!current(reviewed))
            co_return;
        // A notification that fails to be added does not hold back the ones after it.
        try {
            co_await notifications.add(alert.id, alert.title, alert.body, info);
        } catch (...) {
        }
        if (!current(reviewed)) {
            // Turned off or signed out while it was being added.
            notifications.remove(alert.id);
            co_return;
        }
    }
}

QCoro::Task<void> BackgroundAlerts::expired(std::exception_ptr error, std::optional<QString> cookie)
{
    // With a live workspace the error is only reported there; the saved sign-in and the ledger are
    // left alone here.
    if (Workspace* live = m_handoff.alertStore().workspace()) {
        live->alerts().report(error);
        co_return;
    }
    if (!cookie)
        co_return;
    std::optional<Credentials> saved;
    try {
        saved = co_await Vault::read(m_handoff.secrets(), SecretStore::Unlock::never);
    } catch (...) {
        co_return;
    }
    // Another token means a newer sign-in was saved meanwhile, and that one must not be cleared.
    if (!saved || saved->token != *cookie)
        co_return;
    co_await Vault::clear(m_handoff.secrets());
    // This also removes the ledger, so alerts are off afterwards, while pending drops stay for the
    // next sign-in.
    m_handoff.signOut(true);
}
