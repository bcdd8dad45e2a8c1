#pragma once

#include <QMenu>

// The tray icon's menu: this computer's hosting status, "Open This Mac…" and "Quit Velquarin
// Voda".
class ThisMacMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ThisMacMenu(QWidget* parent = nullptr);

Q_SIGNALS:
    void openThisMac();
    void quit();
};
