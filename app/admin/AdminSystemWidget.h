#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class AdminSystem;
class QLabel;
class QVBoxLayout;

// The server information page as drawn: the orange warning for an external background model
// and the five rows.
class AdminSystemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminSystemWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminSystem& system() const { return *m_system; }

private:
    void redraw();

    AdminSystem* m_system;
    QLabel* m_external;
    QVBoxLayout* m_rows;
};
