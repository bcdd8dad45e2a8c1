#pragma once

#include "client/async/Cancellation.h"
#include "client/conversation/ChatNotice.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <optional>

class Preferences;

// The one place an account's screens show what went wrong or what happened elsewhere: the
// error line and the in-app notice of a chat that changed. A write of an equal value
// announces nothing.
class Alerts : public QObject
{
    Q_OBJECT

public:
    enum Change
    {
        LiveAlerts = 1 << 0,
        Notice = 1 << 1,
        NoticeChat = 1 << 2,
        NoticeID = 1 << 3,
        Error = 1 << 4,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // `key` names the in-app alert switch in `preferences`; `expire` ends the session.
    Alerts(Preferences& preferences, std::function<QString()> key, std::function<void()> expire,
           QObject* parent = nullptr);

    bool liveAlerts() const { return m_liveAlerts; }
    const std::optional<ChatNotice>& notice() const { return m_notice; }
    const std::optional<QString>& noticeChat() const { return m_noticeChat; }
    const QUuid& noticeID() const { return m_noticeID; }
    const std::optional<QString>& error() const { return m_error; }

    // Turns the in-app alerts on or off and keeps the choice; off drops the notice. A choice
    // that could not be saved changes nothing and is told as the error.
    void configure(bool on);
    // A new notice about `chat`, under a new id.
    void showNotice(const QString& chat, ChatNotice notice);
    void dismissNotice();
    // Drops the notice when it is about `chat`.
    void forgetChat(const QString& chat);
    void showError(const QString& error);
    void dismissError();

    // Cancellations (of `task`, or the error itself) show nothing; a 401 ends the session;
    // anything else becomes the error line.
    void report(std::exception_ptr error, const Cancellation& task = {});
    static bool isCancellation(const std::exception_ptr& error);
    // The HTTP status of a failed answer; nothing for every other error.
    static std::optional<qint64> statusOf(const std::exception_ptr& error);

Q_SIGNALS:
    void changed(Alerts::Changes changes);

private:
    void setLiveAlerts(bool liveAlerts);
    void setNotice(std::optional<ChatNotice> notice);
    void setNoticeChat(std::optional<QString> noticeChat);
    void setNoticeID(QUuid noticeID);
    void setError(std::optional<QString> error);
    // Announces what the writes since the last call changed.
    void announce();

    Preferences& m_preferences;
    std::function<QString()> m_key;
    std::function<void()> m_expire;
    bool m_liveAlerts = false;
    std::optional<ChatNotice> m_notice;
    std::optional<QString> m_noticeChat;
    QUuid m_noticeID;
    std::optional<QString> m_error;
    Changes m_pending;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Alerts::Changes)
