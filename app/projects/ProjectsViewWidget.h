#pragma once

#include "app/projects/ProjectsView.h"

#include <QWidget>

class NavigationStack;
class QBoxLayout;

// Draws "Manage projects" on a sheet's stack; a project's row pushes its page onto the same stack.
class ProjectsViewWidget : public QWidget
{
    Q_OBJECT

public:
    ProjectsViewWidget(ProjectsRequest request, NavigationStack& stack, QWidget* parent = nullptr);

    ProjectsView& view() { return *m_view; }

protected:
    // The invitations are loaded again each time the page comes back into view.
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    QWidget* invitationRow(const Record& invitation);
    QWidget* projectRow(const Record& project);
    void open(const Record& project);

    ProjectsView* m_view;
    NavigationStack& m_stack;
    QWidget* m_form;
    QWidget* m_invitationsSection;
    QBoxLayout* m_invitations = nullptr;
    QBoxLayout* m_projects = nullptr;
};
