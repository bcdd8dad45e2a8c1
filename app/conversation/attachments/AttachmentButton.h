#pragma once

#include "client/api/Record.h"
#include "client/conversation/DraftFile.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <qcorotask.h>

class Alerts;
class ChatList;
class Drafts;

// The attachment menu left of the composer: which sources a chat offers, and the preparation
// of a picked photo or file into the chat's draft. It reads the chat as the chat list holds it
// at each question, pick and attach, so a record refreshed since the menu was made counts.
// Conversions run off the GUI thread; a pick that is being prepared finishes even when the menu
// goes away.
class AttachmentButton : public QObject
{
    Q_OBJECT

public:
    using Producer = std::function<QCoro::Task<DraftFile>()>;

    // Failures go to `alerts`.
    AttachmentButton(ChatList& chatList, Drafts& drafts, Alerts& alerts, Record chat,
                     QObject* parent = nullptr);

    // The chat as listed now; the record it was made with once the chat is not listed.
    Record chat() const;

    // "Photos" always; "Files" unless the chat is a Voda session on a computer.
    QStringList entries() const;
    // Files other than images must be small UTF-8 text unless this is an agent chat.
    bool textOnly() const;
    bool preparing() const { return m_preparing; }
    QString symbolName() const;

    // A photo or file the person picked, by path.
    QCoro::Task<void> attachPhoto(QString path);
    QCoro::Task<void> attachFile(QString path);
    // Awaits `producer` and adds its file to the chat's draft, if the chat is still listed;
    // every failure goes to the error line.
    QCoro::Task<void> prepare(Producer producer);

Q_SIGNALS:
    void preparingChanged();
    // The chat list changed, and with it maybe the chat.
    void chatChanged();

private:
    // Where a prepared file goes; each may be gone by the time it is ready.
    struct Targets
    {
        QPointer<ChatList> chatList;
        QPointer<Drafts> drafts;
        QPointer<Alerts> alerts;
    };

    static QCoro::Task<void> attach(Targets targets, QString chat, Producer producer);
    void setPreparing(bool preparing);

    Targets m_targets;
    Record m_chat;
    bool m_preparing = false;
};
