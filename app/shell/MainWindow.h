#pragma once

#include <QMainWindow>

class AccountView;
class AccountViewWidget;
class ScreenRegistry;

// The "main" window: the account root view, the menu bar with Quit and the "This Mac"
// shortcut. Closing it hides it; the application keeps running.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(AccountView& view, const ScreenRegistry& screens, QWidget* parent = nullptr);

    AccountViewWidget& content() const { return *m_content; }

Q_SIGNALS:
    void openThisMac();
    void quit();

private:
    AccountViewWidget* m_content;
};
