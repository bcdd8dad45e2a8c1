/*
 * Connects one server page to its browser session and forwards the session's signals and state.
 * appear() and reload() both open the session through m_opening, and disappear() ends it for good.
 */
#include "app/web/WebPanel.h"

#include "app/web/PageSession.h"
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"

WebPanel::WebPanel(Workspace& workspace, ServerPage page, QObject* parent)
    : QObject(parent), m_workspace(&workspace), m_page(std::move(page)),
      m_session(new PageSession(this))
{
    connect(m_session, &PageSession::loadingChanged, this, &WebPanel::busyChanged);
    connect(m_session, &PageSession::problemChanged, this, &WebPanel::problemChanged);
    connect(m_session, &PageSession::backChanged, this, &WebPanel::backChanged);
}

WebPanel::~WebPanel()
{
    disappear();
}

QString WebPanel::host() const
{
    // The workspace is held by a guarded pointer and may be gone before the panel.
    const QString host = m_workspace ? m_workspace->api().origin().url().host() : QString();
    return host.isEmpty() ? QStringLiteral("Velquarin") : host;
}

bool WebPanel::busy() const
{
    return m_session->loading();
}

const std::optional<QString>& WebPanel::problem() const
{
    return m_session->problem();
}

bool WebPanel::back() const
{
    return m_session->back();
}

QWebEnginePage* WebPanel::webPage() const
{
    return m_session->page();
}

void WebPanel::appear()
{
    reload();
}

void WebPanel::reload()
{
    // Once the panel has gone, a late reload must not sign in again.
    if (m_gone || !m_workspace)
        return;
    m_opening.start([this](Cancellation cancellation) {
        return m_session->open(m_page, *m_workspace, std::move(cancellation));
    });
}

void WebPanel::disappear()
{
    if (std::exchange(m_gone, true))
        return;
    // The opening is cancelled before the session ends, so that it cannot go on to load a page
    // into a wiped profile.
    m_opening.cancel();
    m_session->end();
    if (m_workspace)
        runDetached(m_workspace->chatList().refresh(), QStringLiteral("lists after the web panel"));
}
