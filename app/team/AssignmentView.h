#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/team/TeamRequest.h"
#include "client/actions/Assignment.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// Handing one task to a coworker: the draft, the folders the lead agent may work in, the
// destination the confirmation names, and sending it once. Any edit of the draft makes it a new
// request; a draft sent again unchanged keeps its key, so the server sees a repeat.
class AssignmentView : public QObject
{
    Q_OBJECT

public:
    AssignmentView(TeamRequest request, Record agent, QObject* parent = nullptr);

    const TeamRequest& request() const { return m_request; }
    const Record& agent() const { return m_agent; }
    const Assignment& draft() const { return m_draft; }
    ScreenActivity& activity() const { return *m_activity; }
    // The task the server made; once set the form is done.
    const std::optional<Record>& submitted() const { return m_submitted; }
    bool lead() const;

    void setObjective(const QString& objective);
    void setAcceptance(const QString& acceptance);
    void setDestination(const QString& destination);
    void setFolder(const QString& folder);
    void setWorktree(bool worktree);

    // The approved folders on computers that are online.
    QList<Record> folders() const;
    // "<computer> · <path>".
    QString location(const Record& folder) const;
    // Who or where the task goes to, as the confirmation names it.
    QString target() const;
    bool canReview() const;

    QCoro::Task<void> send();
    void startSend();

Q_SIGNALS:
    void changed();

private:
    void edit(const std::function<void(Assignment&)>& change);

    TeamRequest m_request;
    Record m_agent;
    Assignment m_draft;
    ScreenActivity* m_activity;
    std::optional<Record> m_submitted;
};
