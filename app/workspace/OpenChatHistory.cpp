/*
 * Loads pages of the open chat's history and holds back reloads until requests for them settle.
 * The selection, generation and frame count may all change while a load waits for its answer, so
 * it notes them beforehand and compares them afterwards. The object itself may also be gone after
 * a wait or a hook, which is what the QPointer checks are for.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"
#include "client/actions/ChatRequest.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

// A free function rather than a coroutine lambda: parameters passed by value live in the
// coroutine's frame, while captures would go with the lambda.
QCoro::Task<void> reloadChatAfterQuiet(QPointer<OpenChat> open, Clock& clock, QString chat,
                                       Cancellation cancellation)
{
    co_await clock.sleep(std::chrono::milliseconds(200), cancellation);
    if (cancellation.isCancelled() || !open)
        co_return;
    co_await open->load(chat, false, cancellation);
}

} // namespace

QCoro::Task<void> OpenChat::load(QString chat, bool older, Cancellation cancellation)
{
    if (m_selected != chat)
        co_return;
    QPointer<OpenChat> self(this);
    const QUuid token = m_generation;
    const qint64 count = m_frameCount;
    const std::optional<QString> before = older ? m_timeline.before() : std::nullopt;
    setHistoryLoading(true);

    std::exception_ptr failure;
    try {
        // The leading :: selects the request type over this class's enum of the same name.
        const ::Change page = ChatRequest::page(chat, before);
        const Record answer = co_await page.send(m_api, cancellation);
        if (!self)
            co_return;
        // An answer for a chat left meanwhile, for a replaced feed run or for a cancelled load is
        // dropped.
        if (m_selected == chat && m_generation == token && !cancellation.isCancelled()) {
            // Live frames that came in meanwhile are newer than the page's run state.
            const bool acceptState = m_frameCount == count;
            // With the count at 7 both at the request and now, the page's chat record is taken
            // over; at 8 only its transcript page is applied, with acceptState false.
            if (!older && acceptState)
                m_chatList.update(answer.object(QStringLiteral("chat")));
            changeTimeline([&](Transcript& timeline) { timeline.page(answer, older, acceptState); },
                           older ? Changes() : Newest);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Failures of a cancelled or replaced load are dropped without a report.
    if (failure && m_generation == token && !cancellation.isCancelled()) {
        const std::optional<qint64> status = Alerts::statusOf(failure);
        // Removing the open chat cancels this very load, so the cancellation was checked above.
        if (status == 403 || status == 404)
            m_hooks.gone(chat);
        m_alerts.report(failure);
        if (!self)
            co_return;
    }
    // Reached after success, failure and cancellation alike; only a load whose generation was
    // replaced leaves the flag alone.
    if (m_generation == token)
        setHistoryLoading(false);
}

void OpenChat::reconcile(const QString& chat)
{
    // A new call restarts the wait: calls at 0, 100 and 150 ms lead to one reload, at about 350
    // ms.
    m_historyTask.start([this, chat](Cancellation cancellation) {
        return reloadChatAfterQuiet(QPointer<OpenChat>(this), m_clock, chat,
                                    std::move(cancellation));
    });
}
