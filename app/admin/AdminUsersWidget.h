#pragma once

#include "app/admin/AdminRequest.h"
#include "client/api/Record.h"

#include <QWidget>

class AdminUsers;
class NavigationStack;
class RowsInSight;

// The people list as drawn: "Reload" and "Add user" above the activity rows and one row per
// person; a row puts the person's page on the stack, "Add user" opens the form in a sheet.
class AdminUsersWidget : public QWidget
{
    Q_OBJECT

public:
    AdminUsersWidget(AdminRequest request, NavigationStack& stack, QWidget* parent = nullptr);

    AdminUsers& users() const { return *m_users; }

private:
    void redraw();
    void openPerson(const Record& user);
    void add();

    AdminRequest m_request;
    NavigationStack& m_stack;
    AdminUsers* m_users;
    RowsInSight* m_rows;
};
