#pragma once

#include "app/admin/AdminNewUser.h"
#include "app/admin/AdminRequest.h"

#include <QWidget>

// The "Add user" form as drawn in its sheet, with "Cancel" and "Create"; disabled while the
// creation runs.
class AdminNewUserWidget : public QWidget
{
    Q_OBJECT

public:
    AdminNewUserWidget(const AdminRequest& request, AdminNewUser::Created created,
                       QWidget* parent = nullptr);

    AdminNewUser& form() const { return *m_form; }

private:
    AdminNewUser* m_form;
};
