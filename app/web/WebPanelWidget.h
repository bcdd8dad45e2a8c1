#pragma once

#include "client/documents/ServerPage.h"

#include <QWidget>

class Problem;
class QLabel;
class QProgressBar;
class QToolButton;
class QPushButton;
class QWebEngineView;
class WebPanel;
class Workspace;

// The web panel as shown in a sheet: a bar with Back, the server's host, Reload and Done, a
// progress row while loading, the problem line and the page. It opens when shown and ends
// when it goes away.
class WebPanelWidget : public QWidget
{
    Q_OBJECT

public:
    WebPanelWidget(Workspace& workspace, ServerPage page, QWidget* parent = nullptr);
    ~WebPanelWidget() override;

    WebPanel& panel() const { return *m_panel; }
    QWebEngineView* view() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    WebPanel* m_panel;
    QToolButton* m_back;
    QLabel* m_host;
    QToolButton* m_reload;
    QPushButton* m_done;
    QProgressBar* m_progress;
    Problem* m_problem;
    QWebEngineView* m_view;
    bool m_appeared = false;
};
