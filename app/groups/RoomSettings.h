#pragma once

#include "app/groups/GroupsRequest.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/RoomChange.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The settings of one group chat or thread: name and topic, the person's notifications (and,
// in a thread, following it), the room's agent and brake, its threads, and deleting it. Every
// write reloads the whole screen, except a delete, which closes it. Nothing polls.
class RoomSettings : public QObject
{
    Q_OBJECT

public:
    using FollowUp = std::function<QCoro::Task<void>()>;

    RoomSettings(GroupsRequest request, QObject* parent = nullptr);

    const GroupsRequest& request() const { return m_request; }
    ScreenActivity& activity() { return m_activity; }
    const Record& room() const { return m_room; }
    const Record& agent() const { return m_agent; }
    const Record& prefs() const { return m_prefs; }
    const QList<Record>& threads() const { return m_threads; }
    const Record& status() const { return m_status; }
    const QString& name() const { return m_name; }
    const QString& topic() const { return m_topic; }
    const QString& confirm() const { return m_confirm; }
    void setName(const QString& name);
    void setTopic(const QString& topic);
    void setConfirm(const QString& confirm);

    bool loaded() const { return !m_room.id().isEmpty(); }
    bool isThread() const;
    QString title() const;
    bool canRename() const;
    // "Save name and topic": something differs from the room as loaded.
    bool detailsChanged() const;
    // "all" unless loaded otherwise.
    QString level() const;
    bool showsAgent() const;
    bool paused() const;
    // The brake can be released only by those the room allows.
    bool pauseSwitchEnabled() const;
    bool canDelete() const;
    bool deleteEnabled() const;
    QString pauseQuestion() const;
    QString deleteQuestion() const;

    // The title of an agent mode value; "Off" for anything unknown.
    static QString label(const QString& mode);
    // "3 replies · 2 unread".
    static QString threadCaption(const Record& thread);

    // Loads the room, the preferences, the status, the agent and the threads, in that order;
    // the first failure stops it. Never throws.
    QCoro::Task<void> load();
    // What follows a successful action.
    enum class After
    {
        reload,
        // The room is gone: nothing is reloaded.
        nothing,
    };

    // One action of the screen: ignored while busy.
    QCoro::Task<void> change(std::optional<RoomChange> change, FollowUp followUp = {},
                             After after = After::reload);

    // The form's actions, started without awaiting.
    void saveDetails();
    void chooseLevel(const QString& level);
    void follow(bool on);
    // An empty mode is the project's default.
    void chooseMode(const QString& mode);
    // Pausing is asked first (the widget's dialog); resuming is at once.
    void pause(bool on);
    void remove();

Q_SIGNALS:
    void changed();
    // The room is deleted: the screen closes.
    void dismissed();

private:
    void start(std::optional<RoomChange> change, FollowUp followUp = {},
               After after = After::reload);

    GroupsRequest m_request;
    ScreenActivity m_activity;
    Record m_room;
    Record m_agent;
    Record m_prefs;
    QList<Record> m_threads;
    Record m_status;
    QString m_name;
    QString m_topic;
    QString m_confirm;
    // Numbers the loads: only the newest may write.
    int m_loads = 0;
};
