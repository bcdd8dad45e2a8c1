/*
 * Builds the parts of an account's workspace, wires them together and handles what spans several
 * of them. The parts reach each other through lambdas that look up members when they run, so a
 * callback replaced later takes effect without rebuilding a part. Removing a chat and retiring the
 * account pass through the parts in a fixed order.
 */
#include "app/workspace/Workspace.h"

#include "client/api/VudiAPI.h"
#include "client/stores/Preferences.h"

Workspace::Workspace(std::shared_ptr<VudiAPI> api, Record account, Controller controller,
                     Preferences& preferences, Clock& clock, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_account(std::move(account)),
      m_controller(std::move(controller)), m_preferences(preferences), m_clock(clock),
      m_onExpiry([] {}), m_signedIn([] { return true; })
{
    // Both lambdas read the workspace when called, so a later `setAccount()` or `setOnExpiry()` is
    // picked up.
    m_alerts = std::make_unique<Alerts>(
        preferences, [this] { return alertKey(); }, [this] { m_onExpiry(); });
    // The last lambda uses `m_delivery`, which is made further down; it must not be called before
    // the constructor has finished.
    m_drafts = std::make_unique<Drafts>(
        *m_api, [this] { return m_account.text(QStringLiteral("id")); }, m_controller.id, clock,
        *m_alerts, [this](const QString& chat) { return m_delivery->sending().contains(chat); });
    m_chatList = std::make_unique<ChatList>(*m_api, m_controller, clock, *m_alerts, listHooks());
    m_openChat = std::make_unique<OpenChat>(*m_api, m_controller, clock, *m_alerts, *m_chatList,
                                            openHooks());
    m_delivery = std::make_unique<Delivery>(
        *m_api, m_controller, clock, [this] { return signedIn(); }, *m_alerts, *m_drafts,
        *m_chatList, *m_openChat);
    // The default resend and resume go straight to the delivery until a setter replaces them.
    m_resend = [this] {
        return m_delivery->resend();
    };
    m_resumeVoda = [this](std::optional<QString> chat) {
        m_delivery->resumeVoda(std::move(chat));
    };
}

Workspace::~Workspace() = default;

ChatList::Hooks Workspace::listHooks()
{
    // Runs while `m_openChat` and `m_delivery` are still null. The hooks therefore only capture
    // `this` and must not be called during construction.
    ChatList::Hooks hooks;
    // The open chat and drafted chats stay until the server says they are gone.
    hooks.kept = [this](const QString& chat) {
        return m_openChat->selected() == chat || m_drafts->entries().contains(chat);
    };
    hooks.gone = [this](const QString& chat) {
        remove(chat);
    };
    hooks.loaded = [this] {
        if (m_resumeVoda)
            m_resumeVoda(std::nullopt);
    };
    return hooks;
}

OpenChat::Hooks Workspace::openHooks()
{
    OpenChat::Hooks hooks;
    hooks.gone = [this](const QString& chat) {
        remove(chat);
    };
    hooks.controlChanged = [this](const QString& chat) {
        if (m_resumeVoda)
            m_resumeVoda(chat);
    };
    hooks.connected = [this] {
        // Nothing is started when the outbox holds no prompts or the resend is unset.
        if (!m_delivery->outbox().pending().isEmpty() && m_resend)
            runDetached(m_resend(), QStringLiteral("The resend of held prompts"));
    };
    hooks.expired = [this] {
        m_onExpiry();
    };
    return hooks;
}

void Workspace::setAccount(Record account)
{
    m_account = std::move(account);
    Q_EMIT accountChanged();
}

void Workspace::setOnExpiry(std::function<void()> onExpiry)
{
    // An empty function becomes a no-op, so the expiry can be called without a test.
    m_onExpiry = onExpiry ? std::move(onExpiry) : [] {
    };
}

void Workspace::setSignedIn(std::function<bool()> signedIn)
{
    m_signedIn = signedIn ? std::move(signedIn) : [] {
        return true;
    };
}

bool Workspace::signedIn() const
{
    return m_signedIn();
}

QString Workspace::alertKey() const
{
    // The origin keeps accounts on different servers apart: origin text "o" and id "u1" give
    // "alerts.o.u1".
    return QStringLiteral("alerts.") + m_api->origin().text() + QLatin1Char('.') +
           m_account.text(QStringLiteral("id"));
}

void Workspace::setResend(std::function<QCoro::Task<void>()> resend)
{
    m_resend = std::move(resend);
}

void Workspace::setResumeVoda(std::function<void(std::optional<QString>)> resumeVoda)
{
    m_resumeVoda = std::move(resumeVoda);
}

void Workspace::remove(const QString& chat)
{
    m_alerts->forgetChat(chat);
    m_openChat->forget(chat);
    m_drafts->forget(chat);
    m_delivery->forget(chat);
    // Flushed after the chat is forgotten, so that its draft is not part of what is flushed.
    m_drafts->flush();
    m_chatList->drop(chat);
    // Views that redraw on hearing it find the chat gone from every part.
    Q_EMIT chatRemoved(chat);
}

void Workspace::retire()
{
    // The drafts are detached before any part is cleared, and so before their own `clear()` below.
    m_drafts->detach();
    m_openChat->clear();
    m_delivery->clear();
    m_drafts->clear();
    m_chatList->clear();
}
