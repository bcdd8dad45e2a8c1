#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class NavigationStack;

// The administration hub as drawn: the two sections of rows on a navigation stack, with "Open
// on web" for the server's own page. Each row puts its page, behind the gate, on the stack; a
// page left and opened again starts afresh.
class AdminViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminViewWidget(AdminRequest request, QWidget* parent = nullptr);

    NavigationStack& stack() const { return *m_stack; }

private:
    void open(const QString& title);

    AdminRequest m_request;
    NavigationStack* m_stack;
};
