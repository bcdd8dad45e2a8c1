#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/Record.h"

#include <QObject>
#include <functional>
#include <memory>
#include <qcorotask.h>

class VudiAPI;

// "Continue research": the title, what the research should add and its acceptance criteria of
// a follow-up to an accepted run. A queued follow-up reloads the list and closes the form; a
// refused one keeps what the person typed.
class ResearchFollowUp : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<QCoro::Task<void>()>;

    ResearchFollowUp(std::shared_ptr<VudiAPI> api, Record run, Done done,
                     std::function<void()> dismiss, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& objective() const { return m_objective; }
    void setObjective(const QString& objective);
    const QString& acceptance() const { return m_acceptance; }
    void setAcceptance(const QString& acceptance);

    // The form is shown: an empty title becomes "Follow-up: " and the run's title.
    void shown();
    QCoro::Task<void> queue();
    void startQueue();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    Record m_run;
    Done m_done;
    std::function<void()> m_dismiss;
    ScreenActivity m_activity;
    QString m_title;
    QString m_objective;
    QString m_acceptance;
};
