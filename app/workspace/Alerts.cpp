/*
 * Keeps the error line, the notice and the alert switch of one account and tells listeners about
 * changes in batches. The private setters only mark what differed in a shared pending mask; the
 * public methods that write then end in announce(), which sends that mask as one signal. Failed
 * work enters through report(), which sorts the exception first.
 */
#include "app/workspace/Alerts.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Assign.h"
#include "client/api/TransportError.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/stores/Preferences.h"

Alerts::Alerts(Preferences& preferences, std::function<QString()> key, std::function<void()> expire,
               QObject* parent)
    : QObject(parent), m_preferences(preferences), m_key(std::move(key)),
      m_expire(std::move(expire)), m_noticeID(QUuid::createUuid())
{
    // Written directly rather than through the setter, so the first announcement does not carry a
    // change that nobody made.
    m_liveAlerts = m_preferences.value(m_key()).toBool();
}

void Alerts::configure(bool on)
{
    if (!m_preferences.setValue(m_key(), on)) {
        // The switches that asked show what is saved again.
        m_pending |= LiveAlerts;
        showError(Preferences::notSaved());
        return;
    }
    setLiveAlerts(on);
    if (!on) {
        setNotice(std::nullopt);
        setNoticeChat(std::nullopt);
    }
    announce();
}

void Alerts::showNotice(const QString& chat, ChatNotice notice)
{
    setNoticeChat(chat);
    setNotice(notice);
    // An equal notice for the same chat marks nothing, so the fresh id is what still gets it
    // announced.
    setNoticeID(QUuid::createUuid());
    announce();
}

void Alerts::dismissNotice()
{
    setNotice(std::nullopt);
    announce();
}

void Alerts::forgetChat(const QString& chat)
{
    if (m_noticeChat == chat) {
        setNoticeChat(std::nullopt);
        setNotice(std::nullopt);
    }
    announce();
}

void Alerts::showError(const QString& error)
{
    setError(error);
    announce();
}

void Alerts::dismissError()
{
    setError(std::nullopt);
    announce();
}

bool Alerts::isCancellation(const std::exception_ptr& error)
{
    // Rethrowing gives access to the exception's type. The pointer must not be null, which
    // report() checks first.
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (const TransportError& transport) {
        return transport.networkError() == QNetworkReply::OperationCanceledError;
    } catch (...) {
        return false;
    }
}

std::optional<qint64> Alerts::statusOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VudiError& vudi) {
        return vudi.status();
    } catch (...) {
        return std::nullopt;
    }
}

void Alerts::report(std::exception_ptr error, const Cancellation& task)
{
    if (!error || task.isCancelled() || isCancellation(error))
        return;
    // An error without a status gives nullopt, which does not equal 401, so it goes on to the
    // error line.
    if (statusOf(error) == 401) {
        m_expire();
        return;
    }
    showError(errorText(error));
}

void Alerts::setLiveAlerts(bool liveAlerts)
{
    if (assign(m_liveAlerts, liveAlerts))
        m_pending |= LiveAlerts;
}

void Alerts::setNotice(std::optional<ChatNotice> notice)
{
    if (assign(m_notice, notice))
        m_pending |= Notice;
}

void Alerts::setNoticeChat(std::optional<QString> noticeChat)
{
    if (assign(m_noticeChat, std::move(noticeChat)))
        m_pending |= NoticeChat;
}

void Alerts::setNoticeID(QUuid noticeID)
{
    if (assign(m_noticeID, noticeID))
        m_pending |= NoticeID;
}

void Alerts::setError(std::optional<QString> error)
{
    if (assign(m_error, std::move(error)))
        m_pending |= Error;
}

void Alerts::announce()
{
    // The mask is emptied before the signal, so a slot that writes here again announces only its
    // own changes. A first notice sends Notice, NoticeChat and NoticeID together: 2 + 4 + 8 = 14.
    const Changes changes = std::exchange(m_pending, {});
    if (changes)
        Q_EMIT changed(changes);
}
