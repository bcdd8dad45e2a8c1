#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/projects/ProjectsRequest.h"

#include <QByteArray>
#include <QObject>
#include <qcorotask.h>

// A project's AI conversations and its shared storage: files go up, come down for saving and
// are deleted, and the owner may delete the whole project.
class ProjectOverview : public QObject
{
    Q_OBJECT

public:
    ProjectOverview(ProjectsRequest request, Record project, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // An action runs: the whole list is off.
    bool busy() const { return m_activity.busy(); }

    const Record& project() const { return m_project; }
    // Only a record saying "owner" for this very account makes the person the owner.
    bool owner() const;
    // The project's own chats in the chat list's order: no managed chat, not the coordinator's.
    QList<Record> conversations() const;
    // The file entries of the storage, in the server's order.
    const QList<Record>& storage() const { return m_storage; }

    // The last part of an entry's "/"-separated name: what it is called on screen and in requests.
    static QString storageName(const Record& entry);
    // The entry's size in bytes, 0 when missing, as the locale writes a file size.
    static QString sizeText(const Record& entry);
    QString removeQuestion(const Record& entry) const;
    QString deleteQuestion() const;

    void reload();
    // The storage list; a failure only shows, the list stays. Outside the busy flag; never
    // throws.
    QCoro::Task<void> load();

    // The chat opens in the main window and the sheet closes.
    void open(const Record& chat);

    // Each runs as the screen's one action and never throws.
    QCoro::Task<void> upload(QString path);
    // The bytes arrive through `exportReady`.
    QCoro::Task<void> save(Record entry);
    QCoro::Task<void> removeStored(Record entry);
    // The sheet closes after a deletion, even when the refresh after it fails.
    QCoro::Task<void> deleteProject();

Q_SIGNALS:
    void changed();
    // A stored file came down and is to be saved under `name`.
    void exportReady(const QByteArray& bytes, const QString& name);
    // The sheet the screen stands in is to close.
    void closed();

private:
    QCoro::Task<void> sendUpload(QString path);
    QCoro::Task<void> fetch(Record entry);
    QCoro::Task<void> sendRemoval(Record entry);
    QCoro::Task<void> sendDeletion();

    ProjectsRequest m_request;
    Record m_project;
    ScreenActivity m_activity;
    // The storage loads run beside the actions, so they have a runner of their own whose
    // failures are shown on the screen's line.
    ScreenActivity m_loading{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    QList<Record> m_storage;
};
