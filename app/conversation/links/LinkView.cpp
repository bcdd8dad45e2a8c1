/*
 * Holds the address being typed, derives everything shown about it on demand, and carries out the
 * opening. open() starts opening(), which runs openLink() inside m_activity; that branches into
 * fetching an existing chat or creating one for a draft. Success ends in m_finish with the chat,
 * and an unusable answer ends in the activity's problem. Changes of the address, the busy state
 * and the problem all surface as changed(), so an observer needs that one signal.
 */
#include "app/conversation/links/LinkView.h"

#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString unavailable()
{
    return QStringLiteral("Conversation unavailable.");
}

QString draftSaved()
{
    return QStringLiteral("A draft is already saved in this conversation.");
}

QJsonObject draftChatBody(const QMap<QString, QString>& options)
{
    QJsonObject body{{QStringLiteral("mode"), QStringLiteral("chat")},
                     {QStringLiteral("harness"), QStringLiteral("pi")}};
    // The link's options go in last, so one with the key "mode" or "harness" would replace the
    // value set above.
    for (auto option = options.constBegin(); option != options.constEnd(); ++option)
        body.insert(option.key(), option.value());
    return body;
}

QString chatKey()
{
    return QStringLiteral("chat");
}

} // namespace

LinkView::LinkView(VudiAPI& api, const ChatList& chatList, Drafts& drafts, Finish finish,
                   QString address, QObject* parent)
    : QObject(parent), m_api(api), m_chatList(chatList), m_drafts(drafts),
      m_finish(std::move(finish)), m_address(std::move(address))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &LinkView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &LinkView::changed);
}

void LinkView::setAddress(QString address)
{
    if (address == m_address)
        return;
    m_address = std::move(address);
    Q_EMIT changed();
}

std::optional<ChatLink> LinkView::link() const
{
    // ChatLink throws for an address it does not accept. The parse is repeated on each call, so
    // the result cannot lag behind m_address.
    try {
        return ChatLink(m_address, m_api.origin());
    } catch (...) {
        return std::nullopt;
    }
}

bool LinkView::invalid() const
{
    // An empty field is not an error, only an address that has been entered and does not parse.
    return !m_address.isEmpty() && !link();
}

QString LinkView::server() const
{
    return m_api.origin().text();
}

QMap<QString, QString> LinkView::options(const ChatLink& link) const
{
    return link.options(m_chatList.models());
}

QString LinkView::model() const
{
    const std::optional<ChatLink> parsed = link();
    const QString chosen = parsed ? options(*parsed).value(QStringLiteral("model")) : QString();
    return chosen.isEmpty() ? QStringLiteral("Account default") : chosen;
}

std::optional<QString> LinkView::reasoning() const
{
    const std::optional<ChatLink> parsed = link();
    if (!parsed)
        return std::nullopt;
    const QMap<QString, QString> chosen = options(*parsed);
    // A missing "thinking" option and an empty one differ: only the missing one gives no value.
    const auto thinking = chosen.constFind(QStringLiteral("thinking"));
    if (thinking == chosen.constEnd())
        return std::nullopt;
    return TextRules::capitalizedWords(*thinking);
}

void LinkView::open()
{
    if (busy() || !link())
        return;
    runDetached(opening(), QStringLiteral("opening a link"));
}

void LinkView::cancel()
{
    // While a request runs this does nothing; otherwise m_finish is told that no chat was chosen.
    if (!busy())
        m_finish(std::nullopt);
}

QCoro::Task<void> LinkView::opening()
{
    const std::optional<ChatLink> parsed = link();
    // Checked again because this can be awaited directly, without passing through open().
    if (busy() || !parsed)
        co_return;
    const std::optional<QString> noDoneLine;
    // The work keeps its own copy of the link, so a later setAddress() cannot change what is being
    // opened.
    const ChatLink chosen = *parsed;
    const ScreenActivity::Work work = [this, chosen] {
        return openLink(chosen);
    };
    co_await m_activity.run(ScreenActivity::Keep::lines, noDoneLine, work);
}

// The link is taken by value here and in the two coroutines below: a reference could dangle once
// they suspend.
QCoro::Task<void> LinkView::openLink(ChatLink link)
{
    if (link.isDraft())
        co_await createDraftChat(link);
    else
        co_await openChat(link);
}

QCoro::Task<void> LinkView::openChat(ChatLink link)
{
    const Change request = ChatRequest::latest(link.id());
    // The view may be destroyed while the request is awaited. The check after it must come before
    // any use of a member.
    QPointer<LinkView> self(this);
    const Record answer = co_await request.send(m_api);
    if (!self)
        co_return;
    const Record chat = answer.object(chatKey());
    // An answer without the requested chat is treated as a failure, so m_finish only gets the chat
    // that the link names.
    if (chat.id() != link.id()) {
        m_activity.setProblem(unavailable());
        co_return;
    }
    m_finish(chat);
}

QCoro::Task<void> LinkView::createDraftChat(ChatLink link)
{
    const QJsonObject body = draftChatBody(options(link));
    const Change request = ChatRequest::create(body);
    QPointer<LinkView> self(this);
    const Record answer = co_await request.send(m_api);
    if (!self)
        co_return;
    const Record chat = answer.object(chatKey());
    // The prompt is written only to a chat that has an id and no entry in m_drafts, so text
    // already drafted there is not overwritten.
    if (chat.id().isEmpty() || m_drafts.entries().contains(chat.id())) {
        m_activity.setProblem(draftSaved());
        co_return;
    }
    const QString text = link.text();
    // The draft is stored before the chat is handed over, so whoever m_finish calls finds the
    // prompt in place.
    m_drafts.edit(chat, [text](PromptDraft& draft) { draft.text = text; });
    m_finish(chat);
}
