#pragma once

#include "client/api/Record.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"
#include "client/conversation/Controller.h"

#include <QFlags>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Alerts;
class Clock;
class VudiAPI;

// The lists of one account as the server gives them (chats, projects, models, computers,
// folders and whether Voda is on), the sidebar's filter and search, and their loading.
class ChatList : public QObject
{
    Q_OBJECT

public:
    enum Change
    {
        Chats = 1 << 0,
        Projects = 1 << 1,
        Models = 1 << 2,
        Defaults = 1 << 3,
        VodaModels = 1 << 4,
        Devices = 1 << 5,
        Folders = 1 << 6,
        VodaEnabled = 1 << 7,
        AdmissionOpen = 1 << 8,
        Filter = 1 << 9,
        Query = 1 << 10,
        Hits = 1 << 11,
        Loading = 1 << 12,
        ReloadID = 1 << 13,
        Checks = 1 << 14,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // How the lists reach the rest of the account.
    struct Hooks
    {
        // Whether an unlisted chat stays until the server says it is gone.
        std::function<bool(const QString&)> kept;
        // The server says the chat is gone (or not this account's).
        std::function<void(const QString&)> gone;
        // Every list is loaded.
        std::function<void()> loaded;
    };

    ChatList(VudiAPI& api, const Controller& controller, Clock& clock, Alerts& alerts, Hooks hooks,
             QObject* parent = nullptr);
    ~ChatList() override;

    const QList<Record>& chats() const { return m_chats; }
    const QList<Record>& projects() const { return m_projects; }
    const QList<Record>& models() const { return m_models; }
    const Record& defaults() const { return m_defaults; }
    const QList<Record>& vodaModels() const { return m_vodaModels; }
    const QList<Record>& devices() const { return m_devices; }
    const QList<Record>& folders() const { return m_folders; }
    bool vodaEnabled() const { return m_vodaEnabled; }
    bool admissionOpen() const { return m_admissionOpen; }
    // True until the first refresh ends.
    bool loading() const { return m_loading; }
    const QUuid& reloadID() const { return m_reloadID; }
    // The kept chats whose confirmation is under way, by stamp.
    const QHash<QString, QUuid>& checks() const { return m_checks; }

    const QString& filter() const { return m_filter; }
    void setFilter(QString filter);
    const QString& query() const { return m_query; }
    void setQuery(QString query);
    const QSet<QString>& hits() const { return m_hits; }

    std::optional<Record> find(const QString& chat) const;
    std::optional<Record> device(const Record& chat) const;
    std::optional<Record> folder(const Record& chat) const;
    // Whether this application may drive the chat: always for an ordinary chat.
    bool canControl(const Record& chat) const;

    // Merges one chat into `chats`: replaced in place, unless its controller revision is
    // older than the listed one; an unlisted chat goes to the front.
    void update(const Record& chat);
    // A project made here, listed until a refresh brings it; nothing when it is listed.
    void addProject(const Record& project);
    // Takes the chat out of the list.
    void drop(const QString& chat);
    // The computer went offline.
    void markOffline(const QString& device);
    // Empties the chat list and drops a pending reload, as when the sign-in ends.
    void clear();

    // Reloads every list; only the newest refresh writes, reports or ends `loading`.
    QCoro::Task<void> refresh(Cancellation cancellation = {});
    // Reloads every list 0.35 s after the last call.
    void indexChanged();
    // Fills `hits` for the current `query` after a quiet 0.35 s; cancel it when the query
    // changes. Queries under 2 characters only empty `hits`. Failures go to the alerts.
    QCoro::Task<void> search(Cancellation cancellation = {});

    // Chat operations; none of them throws, failures go to the alerts.
    // Deletes the chat on the server, then drops it everywhere.
    QCoro::Task<void> deleteChat(Record chat);
    // Patches the chat with `fields` (pinning: {"pinned": bool}) and takes the answer's chat.
    // Nothing is sent for a chat that cannot be driven or is managed.
    QCoro::Task<void> modify(Record chat, QJsonObject fields);
    // Archives or restores an independent Voda session; nothing while Voda is off.
    QCoro::Task<void> toggleArchive(Record chat);

Q_SIGNALS:
    void changed(ChatList::Changes changes);

private:
    friend class PartWrites;

    void setChats(QList<Record> chats);
    void setProjects(QList<Record> projects);
    void setModels(QList<Record> models);
    void setDefaults(Record defaults);
    void setVodaModels(QList<Record> vodaModels);
    void setDevices(QList<Record> devices);
    void setFolders(QList<Record> folders);
    void setVodaEnabled(bool vodaEnabled);
    void setAdmissionOpen(bool admissionOpen);
    void setHits(QSet<QString> hits);
    void setLoading(bool loading);
    void setReloadID(QUuid reloadID);
    void setChecks(QHash<QString, QUuid> checks);

    QCoro::Task<void> refreshLists(QUuid token, Cancellation cancellation);
    QCoro::Task<void> confirm(QString chat, QUuid stamp);
    // Takes the answer's chat into `chats`.
    std::function<void(const Record&)> mergeChat();

    VudiAPI& m_api;
    const Controller& m_controller;
    Clock& m_clock;
    Alerts& m_alerts;
    Hooks m_hooks;

    QList<Record> m_chats;
    QList<Record> m_projects;
    QList<Record> m_models;
    Record m_defaults;
    QList<Record> m_vodaModels;
    QList<Record> m_devices;
    QList<Record> m_folders;
    bool m_vodaEnabled = false;
    bool m_admissionOpen = false;
    QString m_filter;
    QString m_query;
    QSet<QString> m_hits;
    bool m_loading = true;
    QUuid m_reloadID;
    QHash<QString, QUuid> m_checks;
    TaskSlot m_indexTask;
    // Ends the kept chats' confirmations when the list goes away.
    Cancellation m_confirmations;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ChatList::Changes)
