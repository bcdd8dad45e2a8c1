#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RecoveryView;

// The "Account recovery" sheet over the main window: ask for a reset e-mail, or set a new
// password with the link from it. Every rule lives in RecoveryView.
class RecoveryViewWidget : public QDialog
{
    Q_OBJECT

public:
    explicit RecoveryViewWidget(RecoveryView& view, QWidget* parent = nullptr);

private:
    void redraw();

    RecoveryView& m_view;
    QWidget* m_form;
    QGroupBox* m_request;
    QGroupBox* m_reset;
    QLineEdit* m_email;
    QPushButton* m_requestLink;
    QLineEdit* m_link;
    QLineEdit* m_password;
    QPushButton* m_resetPassword;
    QProgressBar* m_progress;
    QLabel* m_status;
};
