#pragma once

#include "app/team/TeamRequest.h"
#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// The team home: the lead agent's status, the coworkers, what needs the person and the
// delegated tasks, in three panels. Everything shows only when the server has the lead agent
// on for the account; a refresh that fails anywhere keeps none of its data.
class TeamView : public QObject
{
    Q_OBJECT

public:
    enum Panel
    {
        Roster = 0,
        Attention = 1,
        Tasks = 2
    };

    TeamView(TeamRequest request, int panel, QObject* parent = nullptr);

    const TeamRequest& request() const { return m_request; }
    const QList<Record>& agents() const { return m_agents; }
    const QList<Record>& inbox() const { return m_inbox; }
    const QList<Record>& tasks() const { return m_tasks; }
    // The status answer; none until a status request succeeds and after any failure.
    const std::optional<Record>& gate() const { return m_gate; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& problem() const { return m_problem; }
    int panel() const { return m_panel; }
    void setPanel(int panel);

    bool enabled() const;
    // Team features: new coworkers, management, skills, updates, profiles and access rules.
    bool team() const;
    // "Inbox · N".
    QString inboxTitle() const;

    // The server page to show in a sheet, if any.
    const std::optional<ServerPage>& page() const { return m_page; }
    void showPage(ServerPage page);
    // The sheet closed: the home loads again.
    void pageClosed();

    QCoro::Task<void> refresh();
    void reload();
    // An attention item leads to its task, its chat when that is listed, or the inbox.
    void openItem(const Record& item);
    // "Review decisions and approvals".
    void review();

Q_SIGNALS:
    void changed();
    void pageChanged();

private:
    void setLoading(bool loading);

    TeamRequest m_request;
    QList<Record> m_agents;
    QList<Record> m_inbox;
    QList<Record> m_tasks;
    std::optional<Record> m_gate;
    bool m_loading = true;
    std::optional<QString> m_problem;
    std::optional<ServerPage> m_page;
    int m_panel;
    quint64 m_refreshes = 0;
};
