#pragma once

#include <QPointer>
#include <QWidget>

class AccountView;
class QLabel;
class QStackedWidget;
class RecoveryViewWidget;
class ScreenRegistry;

// The content of the main window: whichever screen AccountView decides on (the signed-in
// window, the offline demo, the connecting view, the retry state or the sign-in form) and the
// account-recovery sheet over it.
class AccountViewWidget : public QWidget
{
    Q_OBJECT

public:
    AccountViewWidget(AccountView& view, const ScreenRegistry& screens, QWidget* parent = nullptr);

    AccountView& view() const { return m_view; }

private:
    void showScreen();
    void showRecovery();
    QWidget* demoScreen();
    QWidget* signedInScreen();

    AccountView& m_view;
    const ScreenRegistry& m_screens;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_retry;
    // Its symbol is read from the icon theme when the screen is first shown.
    QLabel* m_retryIcon;
    QLabel* m_retryText;
    QWidget* m_form;
    // The signed-in window or the demo: made afresh each time, so no state carries over.
    QPointer<QWidget> m_fresh;
    QPointer<RecoveryViewWidget> m_recovery;
};
