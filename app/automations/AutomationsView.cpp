/*
 * Holds the automations last fetched and reports new outcomes through changed(). reload() and
 * toggle() start the coroutines load() and setEnabled() without waiting for them. A switch the
 * server accepted leads into load(), so the rows come from the server's answer and not from a
 * local edit. After a fetch the code checks that the view still exists before it touches a member.
 */
#include "app/automations/AutomationsView.h"

#include "app/automations/AutomationChat.h"
#include "app/kit/Fetched.h"
#include "app/workspace/ChatList.h"
#include "client/actions/AutomationAction.h"
#include "client/actions/AutomationRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

AutomationsView::AutomationsView(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                                 QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_chatList(chatList)
{
    connect(&m_chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes.testFlag(ChatList::Chats))
            Q_EMIT changed();
    });
}

QList<Record> AutomationsView::chats() const
{
    QList<Record> kept;
    for (const Record& chat : m_chatList.chats()) {
        if (chat.object(QStringLiteral("execution")).isEmpty() &&
            chat.text(QStringLiteral("continuousRunId")).isEmpty())
            kept.append(chat);
    }
    return kept;
}

QString AutomationsView::chatTitle(const Record& automation) const
{
    return automationChatTitle(m_chatList, automation);
}

QCoro::Task<void> AutomationsView::load()
{
    const quint64 number = ++m_loads;
    const Change request = AutomationRequest::list();
    const std::shared_ptr<VudiAPI> api = m_api;
    QPointer<AutomationsView> self(this);
    const Fetched fetched = co_await fetch(request, api);
    // The null check stands first because m_loads must not be read on a deleted view. With loads 1
    // and 2 under way m_loads is 2, so the answer to 1 is dropped even if it arrives last.
    if (!self || number != m_loads)
        co_return;
    if (fetched.failure) {
        m_problem = fetched.failure;
    } else {
        m_jobs = fetched.answer.records(QString::fromLatin1("automations"));
        m_problem.reset();
    }
    Q_EMIT changed();
}

void AutomationsView::reload()
{
    runDetached(load(), QStringLiteral("loading the automations"));
}

void AutomationsView::toggle(const Record& automation, bool on)
{
    runDetached(setEnabled(automation, on), QStringLiteral("switching an automation"));
}

// The record is taken by value so that the coroutine owns its copy across the wait; the caller's
// may belong to a row that a redraw replaces meanwhile. A failure leaves m_jobs alone and skips
// the reload.
QCoro::Task<void> AutomationsView::setEnabled(Record automation, bool on)
{
    const std::shared_ptr<VudiAPI> api = m_api;
    QPointer<AutomationsView> self(this);
    const std::function<Change()> request = [automation, on] {
        return AutomationAction::toggle(on).change(automation);
    };
    const Fetched fetched = co_await fetch(request, api);
    if (!self)
        co_return;
    if (fetched.failure) {
        m_problem = fetched.failure;
        Q_EMIT changed();
        co_return;
    }
    co_await load();
}
