#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/Record.h"
#include "client/links/ChatLink.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class ChatList;
class Drafts;
class VudiAPI;

// The "Open link" sheet: a pasted chat link opens that conversation; a draft link creates a
// personal chat and leaves its prompt in the chat's local draft, unsent. Failures stay in the
// sheet's own line; the chat goes to `finish`.
class LinkView : public QObject
{
    Q_OBJECT

public:
    using Finish = std::function<void(std::optional<Record>)>;

    // The link is of `api`'s server; a draft's chat takes its model from `chatList` and its
    // prompt goes to `drafts`.
    LinkView(VudiAPI& api, const ChatList& chatList, Drafts& drafts, Finish finish,
             QString address = {}, QObject* parent = nullptr);

    const QString& address() const { return m_address; }
    void setAddress(QString address);
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    bool busy() const { return m_activity.busy(); }
    // Busy while a link is being opened: the sheet holds meanwhile.
    ScreenActivity& activity() { return m_activity; }

    // The address as a link of the signed-in server, if it is one.
    std::optional<ChatLink> link() const;
    // "Use a link from this server." is shown.
    bool invalid() const;
    // The server's address, shown under the field.
    QString server() const;
    // The model the draft's chat gets, or "Account default".
    QString model() const;
    // The draft's reasoning effort in title case, when the model offers it.
    std::optional<QString> reasoning() const;

    // "Open conversation" / "Create chat with draft": opens the parsed link.
    void open();
    void cancel();
    // The work of open(), for whoever wants to await it.
    QCoro::Task<void> opening();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> openLink(ChatLink link);
    QCoro::Task<void> openChat(ChatLink link);
    QCoro::Task<void> createDraftChat(ChatLink link);
    QMap<QString, QString> options(const ChatLink& link) const;

    VudiAPI& m_api;
    const ChatList& m_chatList;
    Drafts& m_drafts;
    Finish m_finish;
    QString m_address;
    // A second open while one runs is dropped; the last problem stays up until another one.
    ScreenActivity m_activity;
};
