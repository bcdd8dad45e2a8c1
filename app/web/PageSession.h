#pragma once

#include "client/api/Origin.h"
#include "client/async/Cancellation.h"

#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PanelPage;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineProfile;
class ServerPage;
class Workspace;

// The browser side of one web panel: an off-the-record profile of its own, the session cookie
// handed to that profile for the server's host only, the page loaded once the cookie store
// has it, browsing kept on the server's origin, and everything wiped at the end. Nothing of
// it reaches the disk or another panel. File choosing, downloads and permission requests are
// all denied.
class PageSession : public QObject
{
    Q_OBJECT

public:
    explicit PageSession(QObject* parent = nullptr);
    ~PageSession() override;

    const std::optional<QString>& problem() const { return m_problem; }
    bool loading() const { return m_loading; }
    bool back() const { return m_back; }
    const std::optional<Origin>& origin() const { return m_origin; }
    QWebEnginePage* page() const;
    QWebEngineProfile* profile() const { return m_profile; }

    // Shows the page signed in as the workspace's account. Never throws: a page that cannot
    // be shown becomes the problem line. A cancelled task, end(), or another open during the
    // cookie hand-over leaves this open without loading anything.
    QCoro::Task<void> open(const ServerPage& page, const Workspace& workspace,
                           Cancellation cancellation = {});
    // Follows nothing more, stops loading and wipes cookies, caches and storage.
    void end();

Q_SIGNALS:
    void problemChanged();
    void loadingChanged();
    void backChanged();

private:
    QCoro::Task<void> handOver(QNetworkCookie cookie, QUrl address, Origin origin,
                               Cancellation cancellation);
    bool decide(const QUrl& url, bool mainFrame);
    void newWindow(QWebEngineNewWindowRequest& request);
    void loadingChangedTo(const QWebEngineLoadingInfo& info);
    void refuse();
    void fail(const QString& problem);
    void setProblem(std::optional<QString> problem);
    void setLoading(bool loading);
    void setBack(bool back);

    QWebEngineProfile* m_profile;
    PanelPage* m_page;
    std::optional<QString> m_problem;
    bool m_loading = true;
    bool m_back = false;
    std::optional<Origin> m_origin;
    // Ends the hand-overs under way when the session ends or goes, whether or not the store
    // ever reports their cookie.
    Cancellation m_ending;
};
