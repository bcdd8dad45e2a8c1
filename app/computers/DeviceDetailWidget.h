/*
 * Ties the settings form to its DeviceDetail, which the widget creates and owns; state flows from
 * the model to the widgets through redraw().
 */
#pragma once

#include "app/computers/DeviceDetail.h"

#include <QWidget>

class Problem;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings page of one computer.
class DeviceDetailWidget : public QWidget
{
    Q_OBJECT

public:
    // `permissions` opens the project permissions of one folder, by its id.
    DeviceDetailWidget(std::shared_ptr<VudiAPI> api, ChatList& list, Record initial,
                       std::function<void()> dismiss,
                       std::function<void(const QString&)> permissions, QWidget* parent = nullptr);

    DeviceDetail& detail() const { return *m_detail; }

private:
    void redraw();
    // Asks before stopping or removing, and returns while the question is still open.
    void confirm(const DeviceAction& action);

    DeviceDetail* m_detail;
    std::function<void(const QString&)> m_permissions;
    // Holds all the controls, so disabling it locks the whole page.
    QWidget* m_form;
    Problem* m_problem;
    QLabel* m_notice;
    QLabel* m_state;
    QLineEdit* m_name;
    QPushButton* m_rename;
    QBoxLayout* m_folders;
    QPushButton* m_stop;
    QPushButton* m_remove;
};
