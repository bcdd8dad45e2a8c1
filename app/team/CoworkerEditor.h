#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/team/TeamRequest.h"
#include "client/actions/CoworkerAction.h"
#include "client/actions/CoworkerForm.h"
#include "client/api/Record.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <qcorotask.h>

// One coworker's profile, or without an id the form that adds a coworker. Edits survive a
// reload; when the coworker changed elsewhere meanwhile the screen says so and offers to start
// again from the current settings. The creation key stays until a coworker is made, so
// repeating a failed creation is recognised by the server.
class CoworkerEditor : public QObject
{
    Q_OBJECT

public:
    CoworkerEditor(TeamRequest request, std::optional<QString> id, QObject* parent = nullptr);

    const TeamRequest& request() const { return m_request; }
    const std::optional<QString>& id() const { return m_id; }
    const std::optional<Record>& agent() const { return m_agent; }
    const std::optional<Record>& base() const { return m_base; }
    const CoworkerForm& form() const { return m_form; }
    const Record& sharing() const { return m_sharing; }
    const std::optional<QString>& created() const { return m_created; }
    ScreenActivity& activity() const { return *m_activity; }

    void edit(const std::function<void(CoworkerForm&)>& change);

    bool dirty() const;
    bool manager() const;
    // The edits started from another revision than the one last loaded.
    bool stale() const;
    bool lead() const;
    bool canSave() const;
    QString title() const;
    // The projects a new coworker may belong to.
    QList<Record> owned() const;
    QStringList levels() const;
    QString seeWords() const;

    // What deleting the coworker would take away; present while the deletion dialog is open.
    const std::optional<Record>& deletion() const { return m_deletion; }
    bool keepHomes() const { return m_keepHomes; }
    void setKeepHomes(bool keep) { m_keepHomes = keep; }
    void closeDeletion();
    static QString deletionWords(const Record& preview);

    // Archives, brings back or mutes the coworker; unsaved profile edits stay.
    QCoro::Task<void> perform(CoworkerAction action, Record record);
    void startPerform(CoworkerAction action);
    QCoro::Task<void> prepareDelete(Record record);
    void startPrepareDelete();
    // Deletes with the preview's revision; a success ends the screen.
    QCoro::Task<void> remove();
    void startRemove();

    QCoro::Task<void> load();
    void reload();
    QCoro::Task<void> save();
    void startSave();
    void discardEdits();

Q_SIGNALS:
    void changed();
    // The coworker is gone: the screen closes.
    void dismissed();

private:
    QCoro::Task<void> loadAgent(QString id);
    void fillDefaults();
    QCoro::Task<void> create();
    QCoro::Task<void> update();
    QCoro::Task<void> act(CoworkerAction action, Record record);
    QCoro::Task<void> preview(Record record);
    QCoro::Task<void> erase(Record agent, qint64 revision, bool keepHomes);

    TeamRequest m_request;
    std::optional<QString> m_id;
    std::optional<Record> m_agent;
    std::optional<Record> m_base;
    CoworkerForm m_form;
    Record m_sharing;
    std::optional<QString> m_created;
    std::optional<Record> m_deletion;
    bool m_keepHomes = true;
    ScreenActivity* m_activity;
    quint64 m_loads = 0;
};
