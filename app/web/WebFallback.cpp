/*
 * Keeps the open flag of a screen's web page and signals only real changes.
 */
#include "app/web/WebFallback.h"

WebFallback::WebFallback(Workspace& workspace, ServerPage page, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_page(std::move(page))
{}

void WebFallback::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}
