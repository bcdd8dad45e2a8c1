#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/team/TeamRequest.h"
#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QObject>
#include <optional>
#include <qcorotask.h>

// One coworker's page on the team home: what it is, messaging it, and the way to its tasks,
// its profile and its access rules. `gate` is the status the home loaded; it is not reloaded.
class AgentView : public QObject
{
    Q_OBJECT

public:
    AgentView(TeamRequest request, Record agent, Record gate, QObject* parent = nullptr);

    const TeamRequest& request() const { return m_request; }
    const Record& agent() const { return m_agent; }
    ScreenActivity& activity() const { return *m_activity; }
    QString name() const;
    // It takes work: messaging and delegating are offered.
    bool active() const;
    // The lead agent accepts new tasks.
    bool admissionOpen() const;
    bool team() const;

    const std::optional<ServerPage>& page() const { return m_page; }
    void openWork();
    void openProfile();
    void openAccess();
    void pageClosed();

    // Opens the person's conversation with the coworker in the main window.
    QCoro::Task<void> message();
    void startMessage();

Q_SIGNALS:
    void pageChanged();

private:
    void showPage(ServerPage::Kind kind);

    TeamRequest m_request;
    Record m_agent;
    Record m_gate;
    ScreenActivity* m_activity;
    std::optional<ServerPage> m_page;
};
