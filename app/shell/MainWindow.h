#pragma once

#include <QMainWindow>
#include <functional>

class AccountView;
class AccountViewWidget;
class ScreenRegistry;

// The "main" window: the account root view, the menu bar with Quit and the "This Computer"
// shortcut. Closing it leaves the application running: hidden while the application's icon is
// in the tray, minimised otherwise, so that it stays in the task bar.
// It opens within the screen's available area, frame and all.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(AccountView& view, const ScreenRegistry& screens, QWidget* parent = nullptr);

    AccountViewWidget& content() const { return *m_content; }
    // Asked at every close: whether the application's icon is in the tray, which then brings
    // the window back. Unset counts as no.
    void setInTray(std::function<bool()> inTray);

Q_SIGNALS:
    void openThisMac();
    void quit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    AccountViewWidget* m_content;
    std::function<bool()> m_inTray;
    // Whether the window has been fitted to the screen with the window manager's frame known.
    bool m_fittedInFrame = false;
};
