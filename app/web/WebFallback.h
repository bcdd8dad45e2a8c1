#pragma once

#include "client/documents/ServerPage.h"

#include <QObject>

class Workspace;

// The "Open on web" action of a screen: shows the screen's server page in the web panel.
class WebFallback : public QObject
{
    Q_OBJECT

public:
    WebFallback(Workspace& workspace, ServerPage page, QObject* parent = nullptr);

    Workspace& workspace() const { return m_workspace; }
    const ServerPage& page() const { return m_page; }
    // Whether the web panel is shown.
    bool open() const { return m_open; }
    void setOpen(bool open);

Q_SIGNALS:
    void openChanged();

private:
    Workspace& m_workspace;
    ServerPage m_page;
    bool m_open = false;
};
