#pragma once

#include <QWidget>

class AccountView;
class Problem;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The sign-in and registration form of the main window, in a scroll area. Every rule lives in
// AccountView; this only draws it and forwards input.
class SignInFormWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SignInFormWidget(AccountView& view, QWidget* parent = nullptr);

private:
    void submit();
    void redraw();

    AccountView& m_view;
    QLineEdit* m_name;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QToolButton* m_addressToggle;
    QLineEdit* m_address;
    Problem* m_message;
    QPushButton* m_submit;
    QLabel* m_lengthHint;
    QPushButton* m_switch;
    QPushButton* m_forgot;
};
