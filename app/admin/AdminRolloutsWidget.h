#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class AdminRollouts;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The rollouts page as drawn: the lead agent's reach with its pilot count, and the reply caps
// with their steppers and what runs now. Each section shows once its setting has loaded.
class AdminRolloutsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminRolloutsWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminRollouts& rollouts() const { return *m_rollouts; }

private:
    void redraw();

    AdminRollouts* m_rollouts;
    QGroupBox* m_tavro;
    QComboBox* m_reach;
    QLabel* m_pilot;
    QGroupBox* m_voda;
    QLabel* m_perAccountLabel;
    QSpinBox* m_perAccount;
    QLabel* m_serverLabel;
    QSpinBox* m_server;
    QPushButton* m_save;
    QLabel* m_now;
};
