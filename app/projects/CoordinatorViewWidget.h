#pragma once

#include "app/projects/CoordinatorView.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// Draws a project's coordinator screen on a sheet's stack: the set-up form while the project has
// no coordinator, the coordinator's own form once it has one.
class CoordinatorViewWidget : public QWidget
{
    Q_OBJECT

public:
    CoordinatorViewWidget(ProjectsRequest request, Record project, QWidget* parent = nullptr);

    CoordinatorView& view() { return *m_view; }

protected:
    // The harness starts again from the account's default each time the screen shows.
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    ProjectsRequest m_request;
    CoordinatorView* m_view;
    QWidget* m_form;
    QWidget* m_present;
    QLabel* m_title;
    QLabel* m_status;
    QWidget* m_absent;
    QComboBox* m_harness;
    QPushButton* m_setUp;
};
