#pragma once

#include <QList>
#include <QMenu>

class QAction;
class ThisMac;

// The tray icon's menu: this computer's hosting status as the controller has it, "Open This
// Mac…" and "Quit Velquarin Voda".
class ThisMacMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ThisMacMenu(const ThisMac& mac, QWidget* parent = nullptr);

Q_SIGNALS:
    void openThisMac();
    void quit();

private:
    void showStatus();

    const ThisMac& m_mac;
    QAction* m_divider;
    QList<QAction*> m_status;
};
