#pragma once

#include <QList>
#include <QMenu>

class QAction;
class ThisMacMenu;

// The tray icon's menu, drawn from its model: the status lines, "Stop all work", "Open This
// Computer…" and "Quit Velquarin Voda".
class ThisMacMenuWidget : public QMenu
{
    Q_OBJECT

public:
    explicit ThisMacMenuWidget(ThisMacMenu& menu, QWidget* parent = nullptr);

private:
    void showStatus();

    ThisMacMenu& m_menu;
    QAction* m_divider;
    QAction* m_stopAll;
    QList<QAction*> m_status;
};
