#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/projects/ProjectsRequest.h"

#include <QObject>
#include <qcorotask.h>

// "Manage projects": the person's pending invitations, answered here, and every project of the
// account.
class ProjectsView : public QObject
{
    Q_OBJECT

public:
    explicit ProjectsView(ProjectsRequest request, QObject* parent = nullptr);

    const ProjectsRequest& request() const { return m_request; }
    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // An answer is being sent: the whole list is off.
    bool busy() const { return m_answering; }

    const QList<Record>& invitations() const { return m_invitations; }
    QList<Record> projects() const { return m_request.projects(); }
    // A project's role with each word capitalised, as its row's value.
    static QString roleText(const Record& project);

    void reload();
    // The workspace's lists, then the invitations: the pull to refresh.
    void startRefresh();
    void startRespond(const Record& invitation, bool accept);
    // The invitations again; a failure keeps those shown. Never throws.
    QCoro::Task<void> load();
    QCoro::Task<void> refresh();
    // Answers one invitation; the answer ends even when the page has gone. Never throws.
    QCoro::Task<void> respond(Record invitation, bool accept);

Q_SIGNALS:
    void changed();

private:
    void setAnswering(bool answering);

    ProjectsRequest m_request;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    QList<Record> m_invitations;
    bool m_answering = false;
};
