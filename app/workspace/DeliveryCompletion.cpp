/*
 * Settles a delivery once its outcome is known. accepted() and failed() settle the outbox first
 * and announce it, then bring the draft and the open chat into line. A failure that leaves the
 * outcome uncertain keeps the delivery and may schedule a resend; a definite one marks the draft
 * and is usually reported. The message key ties an outcome to its draft, so a draft that has moved
 * on stays untouched.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"

#include "client/api/VudiError.h"

#include <QPointer>

namespace {

QString lostStatus()
{
    return QStringLiteral(
        "Connection lost while sending. It will be retried once you are back online.");
}

// The server's code of a failed answer; empty for every other error.
QString codeOf(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr can be told apart.
        std::rethrow_exception(error);
    } catch (const VudiError& vudi) {
        return vudi.code();
    } catch (...) {
        return {};
    }
}

} // namespace

void Delivery::accepted(const QString& chat, const QString& key)
{
    m_outbox.settle(chat, key, nullptr);
    Q_EMIT changed(Outgoing);
    std::optional<qint64> revision;
    if (const std::optional<Record> listed = m_chatList.find(chat))
        revision = listed->execution().number(QStringLiteral("controllerRevision"));
    m_drafts.accepted(chat, key, revision);
    if (m_openChat.selected() == chat) {
        m_openChat.showStatus(chat, QString());
        m_openChat.reconcile(chat);
    }
}

void Delivery::failed(const QString& chat, const QString& key, std::exception_ptr error)
{
    // True means the delivery stays in the outbox for a resend, so the draft is marked lost, not
    // refused, and no error is reported.
    const bool keep = m_outbox.settle(chat, key, error);
    Q_EMIT changed(Outgoing);
    if (keep) {
        changeSentDraft(chat, key, [](PromptDraft& draft) { draft.lost(); });
        m_openChat.showStatus(chat, lostStatus());
        const std::optional<std::chrono::seconds> delay = m_outbox.backoff(chat, key);
        Q_EMIT changed(Outgoing);
        if (delay)
            scheduleRetry(chat, key, *delay);
        return;
    }
    // When the draft has another key by now, changeSentDraft() returns false, the refused() step
    // below changes nothing either, and the error is still reported.
    if (codeOf(error) == QLatin1String("request_key_reused") &&
        changeSentDraft(chat, key, [](PromptDraft& draft) { draft.reused(); }))
        return;
    changeSentDraft(chat, key, [](PromptDraft& draft) { draft.refused(); });
    reportDelivery(chat, error);
}

void Delivery::reportDelivery(const QString& chat, std::exception_ptr error)
{
    QPointer<Delivery> self(this);
    m_alerts.report(error);
    // Ending the session may have taken the workspace, and this delivery with it, away.
    if (self && codeOf(error).startsWith(QLatin1String("controller_")))
        m_openChat.reconcile(chat);
}

void Delivery::finishSending(const QString& chat)
{
    QSet<QString> sending = m_sending;
    sending.remove(chat);
    setSending(std::move(sending));
    const auto draft = m_drafts.entries().constFind(chat);
    // Drafts::change() would insert a draft where there is none and make a save due, so it runs
    // only for one that is holding.
    if (draft != m_drafts.entries().constEnd() && draft->holding())
        m_drafts.change(chat, [](PromptDraft& held) { held.release(); });
}

bool Delivery::changeSentDraft(const QString& chat, const QString& key,
                               const std::function<void(PromptDraft&)>& change)
{
    const auto draft = m_drafts.entries().constFind(chat);
    if (draft == m_drafts.entries().constEnd() || draft->key != key)
        return false;
    m_drafts.change(chat, change);
    return true;
}
