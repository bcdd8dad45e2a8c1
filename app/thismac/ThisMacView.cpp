/*
 * Translates the controller's state into what the window shows, and the window's actions into
 * controller calls. Controller signals are merged into changed(), except for the error, which has
 * its own signal. Two questions live here rather than in the controller: m_consent and
 * m_forgetting each hold a copy of the folder asked about, set when the question opens and cleared
 * by either answer. Operations that return a task do so even when there is nothing to do, so the
 * caller can run the result without checking.
 */
#include "app/thismac/ThisMacView.h"

#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacTexts.h"
#include "host/voda/HostThread.h"

namespace {

// What a control that asks first, or may not act, hands the window to run.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

QString ThisMacView::defaultServer()
{
    return QStringLiteral("https://vudi.velquarin.com");
}

ThisMacView::ThisMacView(ThisMac& mac, QObject* parent) : QObject(parent), m_mac(mac)
{
    // The window need not know which part changed, so six controller signals lead to one. The
    // controller is held by reference and has to outlive this view.
    connect(&mac, &ThisMac::stateChanged, this, &ThisMacView::changed);
    connect(&mac, &ThisMac::statusChanged, this, &ThisMacView::changed);
    connect(&mac, &ThisMac::startsAtLoginChanged, this, &ThisMacView::changed);
    connect(&mac, &ThisMac::signInChanged, this, &ThisMacView::changed);
    connect(&mac, &ThisMac::acceptingChanged, this, &ThisMacView::changed);
    connect(&mac, &ThisMac::unreadableChanged, this, &ThisMacView::changed);
    connect(&mac, &ThisMac::errorChanged, this, &ThisMacView::errorChanged);
}

ThisMacView::Face ThisMacView::face() const
{
    // The account is tested before the grant, so a sign-in that has both shows acceptance; one
    // with neither is still starting.
    if (const std::optional<ThisMac::SignIn>& signIn = m_mac.signIn()) {
        if (signIn->account)
            return Face::acceptance;
        return signIn->grant ? Face::code : Face::starting;
    }
    // Reached only without a sign-in in progress, so a running sign-in hides the hosting face
    // until it ends.
    if (m_mac.accepted())
        return Face::hosting;
    return m_mac.unreadable() ? Face::unreadable : Face::signedOut;
}

QString ThisMacView::unreadable() const
{
    return m_mac.unreadable().value_or(QString());
}

void ThisMacView::signIn()
{
    m_mac.begin(m_server);
}

void ThisMacView::openPageAgain()
{
    m_mac.openSignInPage();
}

QCoro::Task<void> ThisMacView::decline()
{
    return m_mac.decline();
}

QCoro::Task<void> ThisMacView::accept()
{
    return m_mac.accept();
}

bool ThisMacView::canAnswer() const
{
    return !m_mac.accepting();
}

QString ThisMacView::userVoda() const
{
    const std::optional<ThisMac::SignIn>& signIn = m_mac.signIn();
    // The code comes with the grant, so the starting step gets an empty string.
    return signIn && signIn->grant ? signIn->grant->userVoda : QString();
}

QString ThisMacView::unopenedPage() const
{
    const std::optional<ThisMac::SignIn>& signIn = m_mac.signIn();
    return signIn ? signIn->unopenedPage : QString();
}

QString ThisMacView::codeHint() const
{
    if (unopenedPage().isEmpty())
        return QStringLiteral(
            "Approve this computer in the browser page that opened, after checking it "
            "shows the same code.");
    return QStringLiteral("No browser page opened. Open this address in a browser and approve "
                          "this computer there, after checking it shows the same code.");
}

QString ThisMacView::approvedBy() const
{
    const std::optional<ThisMac::SignIn>& signIn = m_mac.signIn();
    return signIn && signIn->account ? ThisMacTexts::approvedBy(*signIn->account) : QString();
}

QString ThisMacView::acceptLabel() const
{
    const std::optional<ThisMac::SignIn>& signIn = m_mac.signIn();
    const QString email = signIn && signIn->account ? signIn->account->email : QString();
    return QStringLiteral("Accept remote work for ") + email;
}

QString ThisMacView::deviceName() const
{
    return m_mac.signIn() ? m_mac.signIn()->name : QString();
}

void ThisMacView::setDeviceName(const QString& name)
{
    m_mac.setSignInName(name);
}

void ThisMacView::dismissError()
{
    m_mac.setError(std::nullopt);
}

void ThisMacView::setStartsAtLogin(bool on)
{
    m_mac.setStartsAtLogin(on);
}

QCoro::Task<void> ThisMacView::signOut()
{
    return m_mac.signOut();
}

QCoro::Task<void> ThisMacView::addFolder()
{
    return m_mac.addFolder();
}

QCoro::Task<void> ThisMacView::turnAppControl(const HostState::Folder& folder, bool on)
{
    // Turning on only records the question and hands back an empty task; the grant itself is made
    // later by turnOn(). Turning off skips the question.
    if (on) {
        setConsent(Consent{folder, false});
        return nothing();
    }
    return grant(folder, false, std::nullopt);
}

QCoro::Task<void> ThisMacView::turnTavroDelegation(const HostState::Folder& folder, bool on)
{
    // Checked for off as well as on, and ahead of the question, so no consent is asked for a
    // folder that cannot take it.
    if (!canTurnTavroDelegation(folder))
        return nothing();
    if (on) {
        setConsent(Consent{folder, true});
        return nothing();
    }
    return grant(folder, std::nullopt, false);
}

// Takes the folder by value so it can be moved on. Callers set just the grant that was turned and
// pass nullopt for the other: App control off is (folder, false, nullopt).
QCoro::Task<void> ThisMacView::grant(HostState::Folder folder, std::optional<bool> app,
                                     std::optional<bool> tavro)
{
    return m_mac.set(std::move(folder), app, tavro);
}

QString ThisMacView::consentTitle() const
{
    return ThisMacTexts::consentTitle(m_consent && m_consent->tavro);
}

QString ThisMacView::consentMessage() const
{
    const std::optional<HostState>& state = m_mac.state();
    return ThisMacTexts::consentMessage(m_consent && m_consent->tavro,
                                        m_consent ? m_consent->folder.path : QString(),
                                        state ? std::optional(state->account.email) : std::nullopt);
}

QCoro::Task<void> ThisMacView::turnOn()
{
    // Copied before the clearing, which empties m_consent and emits consentChanged() at once. A
    // second call finds nothing asked and does nothing.
    const std::optional<Consent> asked = m_consent;
    setConsent(std::nullopt);
    if (!asked)
        return nothing();
    if (asked->tavro)
        return grant(asked->folder, std::nullopt, true);
    return grant(asked->folder, true, std::nullopt);
}

void ThisMacView::closeConsent()
{
    setConsent(std::nullopt);
}

void ThisMacView::askToForget(const HostState::Folder& folder)
{
    setForgetting(folder);
}

QString ThisMacView::forgetTitle() const
{
    return ThisMacTexts::forgetTitle(m_forgetting);
}

QString ThisMacView::forgetMessage() const
{
    return ThisMacTexts::forgetMessage(m_forgetting);
}

QCoro::Task<void> ThisMacView::forget()
{
    // Same order as in turnOn(): the copy survives the clearing, and calling twice forgets once.
    const std::optional<HostState::Folder> folder = m_forgetting;
    setForgetting(std::nullopt);
    if (!folder)
        return nothing();
    return m_mac.forget(*folder);
}

void ThisMacView::closeForget()
{
    setForgetting(std::nullopt);
}

bool ThisMacView::canStopAll() const
{
    return m_mac.canStopAll();
}

void ThisMacView::stopAll()
{
    m_mac.stopAll();
}

void ThisMacView::setConsent(std::optional<Consent> consent)
{
    // An unchanged value emits nothing, which stops the round trip when a closing dialog clears a
    // question that is already cleared.
    if (m_consent == consent)
        return;
    m_consent = std::move(consent);
    Q_EMIT consentChanged();
}

void ThisMacView::setForgetting(std::optional<HostState::Folder> folder)
{
    if (m_forgetting == folder)
        return;
    m_forgetting = std::move(folder);
    Q_EMIT forgettingChanged();
}
