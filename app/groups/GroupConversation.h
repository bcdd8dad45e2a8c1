#pragma once

#include "app/groups/GroupDraft.h"
#include "app/groups/GroupsRequest.h"
#include "client/actions/GroupAction.h"
#include "client/actions/GroupFeed.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// One group chat, or one thread of it, as its screen shows it: the room, its loaded messages
// (newest page polled every 5 s while the screen is active), the message being written, and
// every action on the room and its messages. Actions are exclusive; of the refreshes in flight
// only the last one started may write, and starting an action drops them all.
class GroupConversation : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<QCoro::Task<void>()>;

    // Which entries the action menu of one message offers.
    struct MessageActions
    {
        bool reply = false;
        bool startThread = false;
        bool pin = false;
        // "Unpin" rather than "Pin".
        bool pinned = false;
        bool edit = false;
        bool remove = false;
        bool share = false;
    };

    GroupConversation(GroupsRequest request, QObject* parent = nullptr);

    const GroupsRequest& request() const { return m_request; }
    const Record& room() const { return m_room; }
    const GroupFeed& feed() const { return m_feed; }
    const std::optional<QString>& problem() const { return m_problem; }
    // Empty until loaded.
    const QString& level() const { return m_level; }
    bool busy() const { return m_busy; }
    bool follow() const { return m_follow; }
    const GroupDraft& draft() const { return m_draft; }
    bool active() const { return m_active; }
    // The room's title, or "Group chat".
    QString title() const;
    bool canPost() const;
    // The id of the newest loaded message, for keeping it in view.
    std::optional<QString> latest() const;
    // The newest loaded message is past the read marker.
    bool canMarkRead() const;
    bool canArchive() const;
    bool archived() const;
    MessageActions actions(const Record& message) const;

    // What makes the screen active: shown, in an active window, with no web page over it.
    void setShown(bool shown);
    void setWindowActive(bool active);
    void setPageOpen(bool open);
    void setFollow(bool follow);

    // Loads the room and one page (the newest, or the one before the oldest loaded message)
    // and, while unknown, the notification level. Never throws.
    QCoro::Task<void> refresh(bool older, Cancellation cancellation = {});
    // Runs `work` as the screen's one action; ignored while another runs. Never throws.
    QCoro::Task<void> perform(Work work);

    // Started without awaiting, as the screen's controls do.
    void reload();
    void loadEarlier();
    void markAsRead();
    void send();
    void pin(const Record& message);
    void chooseLevel(const QString& level);
    void startThread(const Record& message);
    void attach(const QString& path);
    void save(const Record& file);
    // "View thread": pushes that thread's conversation.
    void openThread(const QString& id);
    // The save dialog failed to write the downloaded attachment.
    void saveFailed(const QString& message);

    // The message being written.
    void setText(const QString& text);
    void setReply(std::optional<Record> reply);
    void removeStaged();

    // The edit alert: opened on an own message, closed by saving or cancelling.
    const std::optional<Record>& editing() const { return m_editing; }
    const QString& correction() const { return m_correction; }
    void startEdit(const Record& message);
    void saveEdit(const QString& text);
    void endEdit();

    // The confirmation asked before deleting a message or archiving the room.
    const std::optional<GroupAction>& pending() const { return m_confirm; }
    const QString& question() const { return m_question; }
    void askDelete(const Record& message);
    void askArchive();
    // The dialog's "Confirm" for the action it was opened with.
    void confirm(const GroupAction& action);
    void endConfirmation();

    // Await these from tests; the controls above start them.
    QCoro::Task<void> submitting(GroupAction action);
    QCoro::Task<void> threading(Record message);
    QCoro::Task<void> attaching(QString path);
    QCoro::Task<void> saving(Record file);
    QCoro::Task<void> marking();

Q_SIGNALS:
    // The room or its messages.
    void feedChanged();
    void busyChanged();
    void problemChanged();
    void levelChanged();
    void followChanged();
    void draftChanged();
    void editRequested();
    void confirmationRequested();
    // Push the conversation of this thread.
    void threadOpened(const QString& id);
    // Offer the downloaded attachment for saving under `name`.
    void exportReady(const QByteArray& bytes, const QString& name);

private:
    enum class After
    {
        nothing,
        level,
        sent,
    };

    QCoro::Task<void> submit(GroupAction action, After after);
    QCoro::Task<void> poll(Cancellation cancellation);
    void updateActive();
    void setProblem(std::optional<QString> problem);
    void setBusy(bool busy);
    // Merges one page of messages, as the server sent it, and takes the room's record.
    void merge(Record room, const QByteArray& page, bool older);
    // `newestPage`: the body of the newest page the feed is that page merged into, if it is.
    void setFeed(Record room, GroupFeed feed, QByteArray newestPage = {});
    QString account() const;

    GroupsRequest m_request;
    Record m_room;
    GroupFeed m_feed;
    // The body of the newest page that `m_feed` holds merged, while nothing merged since.
    QByteArray m_newestPage;
    std::optional<QString> m_problem;
    QString m_level;
    bool m_busy = false;
    // Numbers the refreshes and actions: only the newest may write.
    quint64 m_refreshID = 0;
    bool m_follow = true;
    GroupDraft m_draft;
    std::optional<Record> m_editing;
    QString m_correction;
    std::optional<GroupAction> m_confirm;
    QString m_question;

    bool m_shown = false;
    bool m_windowActive = false;
    bool m_pageOpen = false;
    bool m_active = false;
    TaskSlot m_poll{QStringLiteral("group conversation poll")};
};
