#pragma once

#include "app/admin/AdminRequest.h"
#include "client/api/Record.h"

#include <QWidget>

class AdminSandboxes;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The sandboxes page as drawn: the limit with its stepper, the running sandboxes (each with
// "Stop", also in its context menu) and, with more than one, the nodes.
class AdminSandboxesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminSandboxesWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminSandboxes& sandboxes() const { return *m_sandboxes; }

private:
    void redraw();
    QWidget* sandboxRow(const Record& sandbox);
    void askStop(const Record& sandbox);

    AdminSandboxes* m_sandboxes;
    QSpinBox* m_limit;
    QLabel* m_limitLabel;
    QPushButton* m_save;
    QLabel* m_footer;
    QVBoxLayout* m_rows;
    QGroupBox* m_nodesSection;
    QVBoxLayout* m_nodes;
};
