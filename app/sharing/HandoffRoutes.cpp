/*
 * Ties the handoff's signals to one window and holds the state the reactions share: started,
 * active, covered and the queued destination. Signals have no effect before start(), which then
 * runs each reaction once for whatever arrived earlier. Import passes are launched only while the
 * window is active. A destination reached under a sheet waits until setModal(false) passes it to
 * go() again.
 */
#include "app/sharing/HandoffRoutes.h"

#include "app/conversation/attachments/Importer.h"
#include "app/share/BackgroundAlerts.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

namespace {

// An empty pass, for when the object is gone by the time its turn comes.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

HandoffRoutes::HandoffRoutes(Handoff& handoff, HandoffRequest request, Window window, Loader loader,
                             QObject* parent)
    : QObject(parent), m_handoff(handoff), m_request(request), m_window(std::move(window)),
      m_loader(std::move(loader))
{
    if (!m_loader)
        m_loader = [](QString path, bool textOnly) {
            return Importer::documentAsync(std::move(path), textOnly);
        };
    connect(&m_handoff, &Handoff::arrivalsChanged, this, [this] {
        if (m_started)
            runImportTask();
    });
    connect(&m_handoff, &Handoff::routeChanged, this, [this] {
        if (m_started)
            follow();
    });
    connect(&m_handoff, &Handoff::problemChanged, this, [this] {
        if (m_started)
            problemReaction();
    });
}

HandoffRoutes::~HandoffRoutes()
{
    m_loop.cancel();
}

void HandoffRoutes::start(bool active, bool modal)
{
    if (m_started)
        return;
    m_started = true;
    m_active = active;
    runImportTask();
    follow();
    // Set to the opposite so that setModal() does not return early: it then stores the real value,
    // emits questionChanged() and, with no sheet up, follows a queued destination.
    m_covered = !modal;
    setModal(modal);
    problemReaction();
    std::function<bool()> inFront = m_window.applicationActive;
    if (!inFront)
        inFront = [] {
            return true;
        };
    runDetached(m_handoff.backgroundAlerts().loop(m_loop, std::move(inFront)),
                QStringLiteral("The background alert loop"));
}

void HandoffRoutes::setActive(bool active)
{
    if (!m_started || m_active == active)
        return;
    // Stored before runImportTask(), which reads it: on the way to inactive that call only
    // attaches the workspace.
    m_active = active;
    // The phase handler runs before the import task restarts, so that the targets are written
    // only while the box already belongs to this window's sign-in.
    if (!active) {
        // Postponed drops are asked about again once the window is back.
        m_later.clear();
        offerTargets();
    }
    runImportTask();
}

void HandoffRoutes::setModal(bool modal)
{
    if (m_covered == modal)
        return;
    m_covered = modal;
    Q_EMIT questionChanged();
    // The exchange empties m_queued before go() runs, so the destination is followed once and one
    // queued meanwhile is not lost.
    if (!modal && m_queued)
        go(*std::exchange(m_queued, std::nullopt));
}

SignIn HandoffRoutes::signIn() const
{
    return Handoff::signInOf(m_request.workspace);
}

bool HandoffRoutes::ownerIs(const SignIn& owner) const
{
    // With no owner in the handoff the comparison is false, so signed out counts as not ours.
    return m_handoff.owner() == owner;
}

void HandoffRoutes::runImportTask()
{
    // Done for an inactive window too; only the pass below needs an active one.
    m_handoff.attach(m_request.workspace);
    if (!m_active)
        return;
    // The pass runs to its end even when this window goes away meanwhile.
    const QPointer<HandoffRoutes> self = this;
    std::function<QCoro::Task<void>()> pass = [self] {
        return self ? self->importShares() : nothing();
    };
    runDetached(m_handoff.imports().run(std::move(pass)), QStringLiteral("An import pass"));
}

void HandoffRoutes::go(const Destination& destination)
{
    if (m_covered) {
        // Only the latest destination is kept; an earlier one still waiting is replaced.
        m_queued = destination;
        return;
    }
    // Tested when the destination is followed, not when it is queued, so one left over from an
    // earlier sign-in is dropped.
    if (!ownerIs(destination.owner))
        return;
    if (!destination.chat) {
        m_window.inbox();
        return;
    }
    // A chat missing from the list opens nothing, which is why callers run registerChat() first.
    for (const Record& chat : m_request.chatList.chats()) {
        if (chat.text(QStringLiteral("id")) == *destination.chat) {
            m_window.open(chat);
            return;
        }
    }
}

QString HandoffRoutes::unavailable()
{
    return QStringLiteral("The shared item\u2019s conversation is unavailable.");
}

bool HandoffRoutes::validChatId(const QString& id)
{
    // Accepts 1 to 80 ASCII letters, digits and hyphens: "ab-12" passes, "a_b" and "a/b" do not.
    if (id.isEmpty() || id.size() > 80)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// Takes the id by value, since the coroutine can outlast the caller's string. A malformed id fails
// before any request is sent, and an answer about another chat fails the same way, both with 404,
// a code that askable() accepts.
QCoro::Task<Record> HandoffRoutes::fetch(QString id)
{
    if (!validChatId(id))
        throw VudiError(unavailable(), 404);
    const Change change = ChatRequest::latest(id);
    const Record answer = co_await change.send(m_request.api);
    const Record chat = answer.object(QLatin1String("chat"));
    if (chat.text(QLatin1String("id")) != id)
        throw VudiError(unavailable(), 404);
    co_return chat;
}

void HandoffRoutes::registerChat(const Record& chat)
{
    const QString id = chat.text(QStringLiteral("id"));
    // A chat already listed keeps the record it has; the new one is not merged in.
    for (const Record& listed : m_request.chatList.chats())
        if (listed.text(QStringLiteral("id")) == id)
            return;
    m_request.chatList.update(chat);
}

void HandoffRoutes::problemReaction()
{
    const std::optional<Handoff::Problem> problem = m_handoff.problem();
    if (!problem)
        return;
    // Cleared before the message is shown, so each problem is handled once; the local copy serves
    // the lines below.
    m_handoff.setProblem(std::nullopt);
    if (!problem->owner)
        m_request.alerts.showError(
            QStringLiteral("A file opened before you signed in couldn\u2019t be added."));
    else if (signIn().sameAccount(problem->owner->key()))
        m_request.alerts.showError(problem->message);
}
