/*
 * Turns the state of an account session into the one screen the main window shows, and feeds that
 * session from the sign-in form. The session's signals lead to sessionChanged(), which derives the
 * screen again and announces it only if the screen or the workspace differs from the last
 * announcement. Sign-in, restore and sign-out are passed on to the session, while the registration
 * check talks to the server itself and writes its outcome back as form state and a session
 * message. The view can be destroyed while a coroutine waits, so members are used after a wait
 * only behind a guard.
 */
#include "app/shell/AccountView.h"

#include "app/account/Account.h"
#include "app/account/RecoveryView.h"
#include "app/kit/ErrorText.h"
#include "app/share/SharedItems.h"
#include "app/workspace/Workspace.h"
#include "client/actions/SessionRequest.h"
#include "client/api/Origin.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"
#include "client/text/TextRules.h"

namespace {

constexpr qsizetype shortestPassword = 10;

QString registrationClosed()
{
    return QStringLiteral("Registration is closed. Ask the server administrator for an account.");
}

QString scheme()
{
    return QStringLiteral("velquarin-code");
}

// Observers hear of a field only when its value changes.
template <typename T>
void assign(AccountView* owner, T& field, const T& value, void (AccountView::*changed)())
{
    // This also ends loops: an observer that writes the value straight back stops here.
    if (field == value)
        return;
    // Stored before the signal, so that a slot calling the getter reads the new value.
    field = value;
    Q_EMIT(owner->*changed)();
}

} // namespace

AccountView::AccountView(AccountServices services, QObject* parent)
    : QObject(parent), m_session(new Account(services, this)), m_sharedItems(services.sharedItems),
      m_network(services.network)
{
    // The screen member has no initial value in the class, so it is set before the signals are
    // connected; sessionChanged() compares against it.
    m_screen = screen();
    m_shownWorkspace = m_session->workspace();
    for (auto signal : {&Account::workspaceChanged, &Account::demoChanged, &Account::loadingChanged,
                        &Account::stalledChanged})
        connect(m_session, signal, this, &AccountView::sessionChanged);
    connect(m_session, &Account::addressChanged, this, &AccountView::addressChanged);
}

AccountView::~AccountView()
{
    m_ended.cancel();
}

AccountView::Screen AccountView::screen() const
{
    // The first match wins. A session that has a workspace and is loading as well stays on the
    // workspace and does not fall back to the connecting page.
    if (m_session->workspace())
        return Screen::workspace;
    if (m_session->demo())
        return Screen::demo;
    if (m_session->loading())
        return Screen::loading;
    if (m_session->stalled())
        return Screen::retry;
    return Screen::form;
}

void AccountView::setEmail(const QString& email)
{
    assign(this, m_email, email, &AccountView::emailChanged);
}

void AccountView::setPassword(const QString& password)
{
    assign(this, m_password, password, &AccountView::passwordChanged);
}

void AccountView::setName(const QString& name)
{
    assign(this, m_name, name, &AccountView::nameChanged);
}

void AccountView::setCustom(bool custom)
{
    assign(this, m_custom, custom, &AccountView::customChanged);
}

const QString& AccountView::address() const
{
    return m_session->address();
}

void AccountView::setAddress(const QString& address)
{
    m_session->setAddress(address);
}

bool AccountView::canSubmit() const
{
    if (m_email.isEmpty() || m_password.isEmpty())
        return false;
    if (!m_registering)
        return true;
    // With a name filled in, nine graphemes keep the button disabled and the tenth enables it. An
    // existing account has returned above, so its password may be shorter.
    return !m_name.isEmpty() && TextRules::graphemeCount(m_password) >= shortestPassword;
}

QCoro::Task<void> AccountView::signIn()
{
    // Return in the password field can arrive without the button, so the empty fields are tested
    // again; a second press during a running sign-in does nothing.
    if (m_email.isEmpty() || m_password.isEmpty() || m_session->loading())
        co_return;
    // Copied before the field is cleared, since the session still needs it. The copy lives in the
    // coroutine until the sign-in ends.
    const QString password = m_password;
    setPassword(QString());
    // Stays without a value for an existing account, which is different from passing an empty
    // name.
    std::optional<QString> name;
    if (m_registering)
        name = TextRules::trimmed(m_name);
    const QPointer<Account> session(m_session);
    // No member of the view is used after this wait.
    co_await session->signIn(TextRules::trimmed(m_email), password, name);
}

QCoro::Task<void> AccountView::checkRegistration()
{
    if (m_checking)
        co_return;
    // Kept for comparison with the address in force when the answer arrives, because the user can
    // edit it during the wait.
    const QString address = m_session->address();
    setChecking(true);

    const QPointer<AccountView> self(this);
    std::optional<QString> failure;
    bool open = false;
    // Building the origin is inside the block too, so an exception over a malformed address ends
    // up as a message just like a failed request.
    try {
        const Origin origin(address);
        const LaterPtr<VudiAPI> api(new VudiAPI(origin, QString(), m_network));
        const Change status = SessionRequest::status();
        // Locals are destroyed in reverse order, so the request goes before the change and the API
        // object it was made from.
        QCoro::Task<Record> request = status.send(*api, m_ended);
        const Record answer = co_await std::move(request);
        open = answer.flag(QStringLiteral("registrationOpen"));
    } catch (const Cancelled&) {
        // The view is gone; nothing of it may be touched.
        co_return;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Needed besides the cancellation branch: the view may have gone while an answer or an
    // ordinary failure was already on its way.
    if (!self)
        co_return;

    // An answer about another server, failures included, says nothing about this one.
    if (address == m_session->address()) {
        if (failure) {
            m_session->setMessage(failure);
        } else if (open) {
            m_session->setMessage(std::nullopt);
            // A password typed for an existing account does not carry over into the new account's
            // form.
            setPassword(QString());
            setRegistering(true);
        } else {
            m_session->setMessage(registrationClosed());
        }
    }
    // Outside the address test on purpose: a dropped answer must end the checking state too, or
    // the test at the top would refuse further checks.
    setChecking(false);
}

void AccountView::useExistingAccount()
{
    setRegistering(false);
    setPassword(QString());
    m_session->setMessage(std::nullopt);
}

void AccountView::setDemo(bool demo)
{
    m_session->setDemo(demo);
}

QCoro::Task<void> AccountView::retry()
{
    const QPointer<Account> session(m_session);
    co_await session->restore(true);
}

void AccountView::signInAgain()
{
    // With no workspace, demo or loading in the way, screen() now falls through to the form.
    m_session->setStalled(std::nullopt);
    m_sharedItems.setRestoring(false);
}

RecoveryView* AccountView::recovery() const
{
    return m_recovery;
}

void AccountView::setRecovery(bool open)
{
    // Closing the sheet reports back through this setter. By then the pointer is already null, so
    // the second call ends here and no second signal goes out.
    if (open == bool(m_recovery))
        return;
    if (open) {
        m_recovery = new RecoveryView(m_session->address(), m_email, m_network, this);
    } else {
        // The sheet may still be inside one of its own signals.
        m_recovery->deleteLater();
        // The guarded pointer clears itself only on destruction, which is still to come, so it is
        // reset by hand for recovery() to answer null during the signal.
        m_recovery = nullptr;
    }
    Q_EMIT recoveryChanged();
}

std::optional<QUrl> AccountView::takeIncoming()
{
    // Emptied before the signal goes out: a slot that answers by taking again finds nothing, and
    // the exchange ends there.
    std::optional<QUrl> taken = std::exchange(m_incoming, std::nullopt);
    if (taken)
        Q_EMIT incomingChanged();
    return taken;
}

void AccountView::open(const QUrl& url)
{
    if (url.scheme().toLower() == scheme()) {
        // A link not yet taken is replaced. The signal goes out even for an equal link, so opening
        // the same one twice is noticed twice.
        m_incoming = url;
        Q_EMIT incomingChanged();
    } else if (url.isLocalFile()) {
        m_sharedItems.open(url);
    }
}

QCoro::Task<void> AccountView::start()
{
    const QPointer<Account> session(m_session);
    co_await session->restore(false);
}

QCoro::Task<void> AccountView::setActive(bool active)
{
    const bool cameToFront = active && !m_active;
    // Updated before any return, so that the next call compares with the real state. Two calls
    // with true in a row make one attempt; true, false, true makes two if the session is still
    // stalled.
    m_active = active;
    if (!cameToFront || !m_session->stalled())
        co_return;
    const QPointer<Account> session(m_session);
    // Not asking: closing an unlock prompt brings the window back to the front, which would
    // ask again at once. A keyring unlocked meanwhile opens the account all the same.
    co_await session->restore(true, SecretStore::Unlock::never);
}

QCoro::Task<void> AccountView::signOut()
{
    const QPointer<Account> session(m_session);
    co_await session->logout(false);
}

void AccountView::sessionChanged()
{
    // A new sign-in is a new screen even when the old workspace was never out of sight.
    const Screen now = screen();
    const void* workspace = m_session->workspace();
    if (now == m_screen && workspace == m_shownWorkspace)
        return;
    // Both values are stored before the signal, so a session change set off by a slot is compared
    // with the new state.
    m_screen = now;
    m_shownWorkspace = workspace;
    Q_EMIT screenChanged();
}

void AccountView::addressChanged()
{
    // Whether registration is open was learned from the previous server, and the password was
    // typed for it, so neither is kept for the new address.
    setRegistering(false);
    m_session->setMessage(std::nullopt);
    setPassword(QString());
}

void AccountView::setChecking(bool checking)
{
    assign(this, m_checking, checking, &AccountView::checkingChanged);
}

void AccountView::setRegistering(bool registering)
{
    assign(this, m_registering, registering, &AccountView::registeringChanged);
}
