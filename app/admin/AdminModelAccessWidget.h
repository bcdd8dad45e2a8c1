#pragma once

#include "app/admin/AdminModelAccess.h"
#include "app/admin/AdminRequest.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The premium or verified page as drawn: on the premium page the default monthly limit, then
// one switch per person.
class AdminModelAccessWidget : public QWidget
{
    Q_OBJECT

public:
    AdminModelAccessWidget(AdminModelAccess::Group group, const AdminRequest& request,
                           QWidget* parent = nullptr);

    AdminModelAccess& access() const { return *m_access; }

private:
    void redraw();
    QWidget* personRow(const Record& person);

    AdminModelAccess* m_access;
    QLabel* m_limit;
    QVBoxLayout* m_people;
};
