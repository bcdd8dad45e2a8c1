#include "app/account/Account.h"

#include "app/account/Vault.h"
#include "app/kit/ErrorText.h"
#include "app/share/SharedItems.h"
#include "app/workspace/Workspace.h"
#include "client/actions/SessionRequest.h"
#include "client/api/Origin.h"
#include "client/api/SignInRequests.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"
#include "client/async/TaskSlot.h"
#include "client/conversation/Controller.h"
#include "client/stores/Preferences.h"
#include "client/text/TextRules.h"

namespace {

// Raised at every activation and every sign-out; a workspace remembers the value it was
// activated with, so late work of a retired one can tell that its session is over.
quint64 generation = 0;

QString accountUnavailable()
{
    return QStringLiteral("Account information is unavailable.");
}

QString keychainUnavailable()
{
    return QStringLiteral("The keyring is unavailable for this build. You can continue, but will "
                          "need to sign in again on launch.");
}

QString sessionExpired()
{
    return QStringLiteral("Your session expired. Sign in again.");
}

QString signOutUnconfirmed()
{
    return QStringLiteral("Signed out here. The server could not confirm sign-out.");
}

// The server of the saved sign-in, kept outside the keyring so that the retry state can name it
// while the keyring is locked.
QString savedAddressKey()
{
    return QStringLiteral("account-address");
}

// Runs after the session has ended here, so it holds the account weakly and touches its
// message only while nobody has signed in again.
QCoro::Task<void> tellServer(std::shared_ptr<VudiAPI> api, QString receipt,
                             QPointer<Account> account)
{
    bool confirmed = true;
    try {
        const Change logout = SessionRequest::logout(receipt);
        QCoro::Task<Record> request = logout.send(*api);
        co_await std::move(request);
    } catch (const std::exception&) {
        confirmed = false;
    }
    if (!confirmed && account && !account->workspace())
        account->setMessage(signOutUnconfirmed());
    api->close();
}

// Observers hear of a field only when its value changes.
template <typename T> void assign(Account* owner, T& field, T value, void (Account::*changed)())
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(owner->*changed)();
}

} // namespace

Account::Account(AccountServices services, QObject* parent)
    : QObject(parent), m_services(services), m_address(defaultAddress())
{}

Account::~Account()
{
    m_ended.cancel();
}

QString Account::defaultAddress()
{
    return QStringLiteral("https://vudi.velquarin.com");
}

void Account::setDemo(bool demo)
{
    assign(this, m_demo, demo, &Account::demoChanged);
}

void Account::setMessage(std::optional<QString> message)
{
    assign(this, m_message, std::move(message), &Account::messageChanged);
}

void Account::setStalled(std::optional<QString> stalled)
{
    assign(this, m_stalled, std::move(stalled), &Account::stalledChanged);
}

void Account::setAddress(QString address)
{
    assign(this, m_address, std::move(address), &Account::addressChanged);
}

void Account::setWorkspace(Workspace* workspace)
{
    if (m_workspace == workspace)
        return;
    m_workspace = workspace;
    Q_EMIT workspaceChanged();
}

void Account::setLoading(bool loading)
{
    assign(this, m_loading, loading, &Account::loadingChanged);
}

QCoro::Task<void> Account::restore(bool again, SecretStore::Unlock unlock)
{
    if (m_workspace)
        co_return;
    // The launch restore runs once, and a retry never overlaps a restore or a sign-in.
    if (again ? m_loading : m_attempted)
        co_return;
    m_attempted = true;
    setLoading(true);
    setStalled(std::nullopt);
    m_services.sharedItems.setRestoring(true);

    const QPointer<Account> self(this);
    SecretStore& secrets = m_services.secrets;
    std::optional<Credentials> saved;
    std::optional<DraftSnapshot> drafts;
    std::optional<QString> locked;
    try {
        saved = co_await Vault::read(secrets, unlock);
        // Drafts only come back with a saved sign-in; without one the form shows at once.
        if (saved)
            drafts = co_await Vault::savedDrafts(secrets);
    } catch (const VudiError& error) {
        locked = error.message();
    }
    if (!self)
        co_return;

    if (locked) {
        if (const QVariant address = m_services.preferences.value(savedAddressKey());
            address.isValid())
            setAddress(address.toString());
        setStalled(locked);
    } else if (saved) {
        setAddress(saved->origin);
        std::optional<VudiError> failure;
        try {
            const Origin origin(m_address);
            SessionConfiguration probing = m_services.network;
            probing.resourceTimeout = m_services.probeLimit;
            const LaterPtr<VudiAPI> probe(new VudiAPI(origin, saved->token, probing));
            const Change me = SessionRequest::me();
            QCoro::Task<Record> check = me.send(*probe, m_ended);
            const Record answer = co_await std::move(check);
            activate(sessionClient(origin, saved->token), answer, *saved);
        } catch (const Cancelled&) {
            // The account is gone; nothing of it may be touched.
            co_return;
        } catch (const VudiError& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = VudiError(errorText(error));
        }

        if (!failure) {
            // Sign-ins saved before the address was kept get it now; a launch that finds it
            // kept writes nothing.
            if (m_services.preferences.value(savedAddressKey()).toString() != saved->origin)
                m_services.preferences.setValue(savedAddressKey(), saved->origin);
            storeDraftsInVault(*m_workspace);
            if (drafts)
                m_workspace->drafts().restore(*drafts);
        } else if (failure->status() == 401) {
            co_await Vault::clear(secrets);
            if (!self)
                co_return;
            m_services.preferences.remove(savedAddressKey());
            m_services.sharedItems.signOut(true);
            setMessage(failure->message());
        } else {
            setStalled(failure->message());
        }
    }

    setLoading(false);
    if (!m_stalled)
        m_services.sharedItems.setRestoring(false);
}

QCoro::Task<void> Account::signIn(QString email, QString password,
                                  std::optional<QString> registering)
{
    setLoading(true);
    setMessage(std::nullopt);

    const QPointer<Account> self(this);
    SecretStore& secrets = m_services.secrets;
    std::optional<QString> failure;
    Credentials credentials;
    try {
        const Origin origin(m_address);
        const LaterPtr<VudiAPI> client(new VudiAPI(origin, QString(), m_services.network));
        QCoro::Task<SignInAnswer> request =
            registering ? registerAccount(*client, *registering, email, password, m_ended)
                        : login(*client, email, password, m_ended);
        const SignInAnswer answer = co_await std::move(request);
        credentials = Credentials{origin.text(), answer.cookie, TextRules::newUuid()};
        activate(sessionClient(origin, credentials.token), answer.answer, credentials);
    } catch (const Cancelled&) {
        co_return;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        setMessage(failure);
        setLoading(false);
        co_return;
    }

    const QPointer<Workspace> activated = m_workspace;
    const bool saved = co_await Vault::save(secrets, credentials);
    if (!self)
        co_return;
    if (saved)
        m_services.preferences.setValue(savedAddressKey(), credentials.origin);
    // The session may have ended while the store was busy.
    if (activated && activated == m_workspace) {
        if (saved)
            storeDraftsInVault(*activated);
        else
            activated->alerts().showError(keychainUnavailable());
    }
    setLoading(false);
}

QCoro::Task<void> Account::logout(bool expired)
{
    if (!m_workspace)
        co_return;
    const QString receipt = std::exchange(m_receipt, QString());
    const quint64 ended = ++generation;

    // The retired workspace stays alive, out of the account's hands, until its last drafts
    // write has ended, so that nothing writes the drafts back after they are deleted.
    const QPointer<Workspace> retired = m_workspace;
    retired->retire();
    retired->setParent(nullptr);
    const std::shared_ptr<VudiAPI> api = retired->sharedApi();
    setWorkspace(nullptr);
    m_services.sharedItems.signOut(expired);
    if (expired) {
        api->close();
        setMessage(sessionExpired());
    }

    const QPointer<Account> self(this);
    SecretStore& secrets = m_services.secrets;
    Preferences& preferences = m_services.preferences;
    if (retired) {
        co_await retired->drafts().written();
        if (retired)
            retired->deleteLater();
    }
    // A sign-in since then has replaced the saved sign-in already; it must stay.
    if (generation == ended) {
        preferences.remove(savedAddressKey());
        co_await Vault::clear(secrets);
    }

    if (!expired)
        co_await tellServer(api, receipt, self);
}

std::shared_ptr<VudiAPI> Account::sessionClient(const Origin& origin, const QString& token) const
{
    return std::shared_ptr<VudiAPI>(
        new VudiAPI(origin, token, m_services.network, m_services.clock), DeleteLater());
}

void Account::activate(std::shared_ptr<VudiAPI> api, const Record& answer,
                       const Credentials& credentials)
{
    const Record user = answer.object(QStringLiteral("user"));
    if (user.id().isEmpty())
        throw VudiError(accountUnavailable());

    auto workspace = std::make_unique<Workspace>(std::move(api), user,
                                                 Controller::application(credentials.client),
                                                 m_services.preferences, m_services.clock, this);
    const quint64 activation = ++generation;
    workspace->setSignedIn([activation] { return generation == activation; });
    // An expiry reported by a workspace that has been replaced ends nothing.
    workspace->setOnExpiry(
        [account = QPointer<Account>(this), expiring = QPointer<Workspace>(workspace.get())] {
            if (account && expiring && account->workspace() == expiring)
                runDetached(account->logout(true), QStringLiteral("The session's expiry"));
        });
    m_receipt = answer.text(QStringLiteral("logoutReceipt"));
    m_services.sharedItems.attach(*workspace);
    setWorkspace(workspace.release());
}

void Account::storeDraftsInVault(Workspace& workspace)
{
    SecretStore& secrets = m_services.secrets;
    workspace.drafts().setSaver([&secrets](std::optional<DraftSnapshot> snapshot) {
        return Vault::writeDrafts(secrets, std::move(snapshot));
    });
}
