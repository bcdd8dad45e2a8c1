#pragma once

#include "app/admin/AdminRequest.h"
#include "app/admin/AdminUserView.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One person's page as drawn: the account section, the password section, signing out and
// deleting (each after a confirmation); the whole form is disabled while an action runs.
class AdminUserViewWidget : public QWidget
{
    Q_OBJECT

public:
    AdminUserViewWidget(const AdminRequest& request, Record user, AdminUserView::Changed changed,
                        QWidget* parent = nullptr);

    AdminUserView& view() const { return *m_view; }

private:
    void fill();
    void askConfirmation();

    AdminUserView* m_view;
    QLineEdit* m_name;
    QLineEdit* m_email;
    QCheckBox* m_admin;
    QCheckBox* m_enabled;
    QLabel* m_disabling;
    QLineEdit* m_password;
    QPushButton* m_setPassword;
    QPushButton* m_delete;
};
