/*
 * Writes the chats and projects offered as share targets, and follows the route of a tapped
 * notification. A route is used up once an owner is known, then leads to the Inbox or to lookUp(),
 * which fetches the chat, lists it and passes it to go(). Both paths depend on the owner that the
 * handoff holds.
 */
#include "app/sharing/HandoffRoutes.h"

#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <algorithm>

namespace {

// Applied to chats and projects separately, so at most 24 targets are saved.
constexpr qsizetype offered = 12;

QString conversationUnavailable()
{
    return QStringLiteral("Conversation unavailable.");
}

QString recency(const Record& chat)
{
    // These times are compared as strings, so the order is by time only while they share one
    // sortable text format.
    return chat.text(QStringLiteral("lastMessageAt"), chat.text(QStringLiteral("updatedAt")));
}

bool offerable(const Record& chat)
{
    return chat.object(QStringLiteral("execution")).text(QStringLiteral("kind")) !=
               QLatin1String("device") &&
           !chat.managed() && !chat.archived() &&
           chat.text(QStringLiteral("parentChatId")).isEmpty();
}

ShareTarget chatTarget(const Record& chat)
{
    const QString title =
        chat.text(QStringLiteral("title"),
                  chat.text(QStringLiteral("lastMessage"), QStringLiteral("New chat")));
    // The last field tells the two kinds apart: false for a chat, true for a project.
    return ShareTarget{chat.text(QStringLiteral("id")), title, false};
}

} // namespace

void HandoffRoutes::offerTargets()
{
    const std::optional<SignIn> owner = m_handoff.owner();
    // Targets are saved only while the handoff belongs to this window's sign-in, so one account's
    // chats are not stored under another.
    if (!owner || *owner != signIn() || !m_handoff.box())
        return;
    QList<Record> chats;
    for (const Record& chat : m_request.chatList.chats())
        if (offerable(chat))
            chats.append(chat);
    // Newest first; chats with equal times keep their order from the chat list.
    std::stable_sort(chats.begin(), chats.end(),
                     [](const Record& a, const Record& b) { return recency(a) > recency(b); });
    QList<ShareTarget> targets;
    for (const Record& chat : chats.mid(0, offered))
        targets.append(chatTarget(chat));
    for (const Record& project : m_request.chatList.projects().mid(0, offered))
        targets.append(ShareTarget{project.text(QStringLiteral("id")),
                                   project.text(QStringLiteral("name")), true});
    try {
        m_handoff.box()->save(targets, *owner);
    } catch (...) {
        // The share program keeps what it read last.
    }
}

void HandoffRoutes::follow()
{
    const std::optional<Handoff::Route> route = m_handoff.route();
    const std::optional<SignIn> owner = m_handoff.owner();
    // Without an owner the route is left in place, so that a later call can still follow it.
    if (!route || !owner)
        return;
    // Cleared before acting, so that a repeated call finds no route and the tap is followed once.
    m_handoff.setRoute(std::nullopt);
    // Whatever the tap leads to, the person asked to see the application.
    if (m_window.bringForward)
        m_window.bringForward(route->activation);
    // A tap meant for another account brings the window forward but opens nothing.
    if (route->owner != owner->key())
        return;
    // "inbox" would itself pass validChatId(), so it needs its own test. A malformed id such as
    // "a/b" leads to the Inbox too.
    if (route->target == QLatin1String("inbox") || !validChatId(route->target)) {
        go(Destination{*owner, std::nullopt});
        return;
    }
    runDetached(lookUp(*owner, route->target), QStringLiteral("Opening a notification's chat"));
}

QCoro::Task<void> HandoffRoutes::lookUp(SignIn owner, QString target)
{
    const QPointer<HandoffRoutes> alive = this;
    std::exception_ptr failure;
    Record chat;
    try {
        const Change change = ChatRequest::latest(target);
        const Record answer = co_await change.send(m_request.api);
        chat = answer.object(QLatin1String("chat"));
        if (chat.text(QLatin1String("id")) != target)
            throw VudiError(conversationUnavailable(), 0);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a change of sign-in, neither the chat nor the failure concerns this window any more.
    if (!alive || !ownerIs(owner))
        co_return;
    if (failure) {
        m_request.alerts.report(failure);
        co_return;
    }
    // Must precede go(), which opens only chats it finds in the list.
    registerChat(chat);
    go(Destination{owner, target});
}
