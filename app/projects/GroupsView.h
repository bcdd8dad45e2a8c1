#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/projects/ProjectsRequest.h"

#include <QObject>
#include <qcorotask.h>

// One project's group chats: its open rooms, or its archived ones, and a new room for its
// members. Whether group chats work for the account at all is asked first.
class GroupsView : public QObject
{
    Q_OBJECT

public:
    GroupsView(ProjectsRequest request, Record project, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // A creation is being sent: the whole list is off.
    bool busy() const { return m_activity.busy(); }

    const Record& project() const { return m_project; }
    QString name() const { return m_project.text(QStringLiteral("name")); }
    const QList<Record>& rooms() const { return m_rooms; }
    // "N unread" for an unread count that is a whole number of at least 1, else empty.
    static QString unreadText(const Record& room);
    // "No group chats here." shows.
    bool showsEmpty() const { return m_rooms.isEmpty() && !problem(); }
    // The "New group chat" section shows.
    bool showsCreation() const { return !m_archived && !problem(); }

    bool archived() const { return m_archived; }
    void setArchived(bool archived);
    const QString& title() const { return m_title; }
    void setTitle(QString title);
    const QString& topic() const { return m_topic; }
    void setTopic(QString topic);
    // The request key of the next creation: new with every edit, kept by a failed creation.
    const QString& key() const { return m_key; }
    bool canCreate() const;
    // The question asked before a creation.
    QString question() const;

    void reload();
    void startCreate();
    // The availability, then the rooms; only the newest load writes. Never throws.
    QCoro::Task<void> load();
    // Never throws; a created room is opened.
    QCoro::Task<void> create();

Q_SIGNALS:
    void changed();
    // The room's conversation is to be shown.
    void opened(const QString& room);

private:
    void setRooms(QList<Record> rooms, std::optional<QString> problem);
    QCoro::Task<void> send();

    ProjectsRequest m_request;
    Record m_project;
    ScreenActivity m_activity;
    // Two requests make one load and its failure empties the list, so loads are counted here.
    int m_loads = 0;
    QList<Record> m_rooms;
    bool m_archived = false;
    QString m_title;
    QString m_topic;
    QString m_key;
};
