#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/team/TeamRequest.h"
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

    QCoro::Task<void> load();
    void reload();
    QCoro::Task<void> save();
    void startSave();
    void discardEdits();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadAgent(QString id);
    void fillDefaults();
    QCoro::Task<void> create();
    QCoro::Task<void> update();

    TeamRequest m_request;
    std::optional<QString> m_id;
    std::optional<Record> m_agent;
    std::optional<Record> m_base;
    CoworkerForm m_form;
    Record m_sharing;
    std::optional<QString> m_created;
    ScreenActivity* m_activity;
    quint64 m_loads = 0;
};
