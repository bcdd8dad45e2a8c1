#pragma once

#include "client/async/TaskSlot.h"
#include "client/documents/ServerPage.h"

#include <QObject>
#include <QPointer>
#include <optional>

class PageSession;
class QWebEnginePage;
class Workspace;

// One server page shown in the application, signed in as the workspace's account. Its
// session opens when the panel appears and on every reload (a fresh cookie and a fresh load),
// and ends when the panel goes away, which also reloads the workspace's lists once, since the
// page may have changed them.
class WebPanel : public QObject
{
    Q_OBJECT

public:
    WebPanel(Workspace& workspace, ServerPage page, QObject* parent = nullptr);
    ~WebPanel() override;

    const ServerPage& page() const { return m_page; }
    PageSession& session() const { return *m_session; }
    // The server's host name, or "Velquarin" when the origin has none.
    QString host() const;
    // A page load is in progress.
    bool busy() const;
    const std::optional<QString>& problem() const;
    // The page can go back.
    bool back() const;
    QWebEnginePage* webPage() const;

    void appear();
    void reload();
    // Ends the session and reloads the lists; only the first call does anything.
    void disappear();

Q_SIGNALS:
    void busyChanged();
    void problemChanged();
    void backChanged();

private:
    QPointer<Workspace> m_workspace;
    ServerPage m_page;
    PageSession* m_session;
    TaskSlot m_opening{QStringLiteral("web panel")};
    bool m_gone = false;
};
