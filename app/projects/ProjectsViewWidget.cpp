/*
 * Shows the invitations and projects held by a ProjectsView and passes clicks back to it. The
 * widget keeps no data of its own: each changed signal leads to redraw, which empties both
 * sections and builds their rows again from the view. Accept and Decline go to the view, whose
 * next changed signal brings the result back here. A click on a project pushes an editor page onto
 * the navigation stack that was handed in, which must outlive this widget because it is held by
 * reference.
 */
#include "app/projects/ProjectsViewWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/projects/ProjectEditorWidget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

ProjectsViewWidget::ProjectsViewWidget(ProjectsRequest request, NavigationStack& stack,
                                       QWidget* parent)
    : QWidget(parent), m_view(new ProjectsView(std::move(request), this)), m_stack(stack),
      m_form(new QWidget)
{
    setObjectName(QStringLiteral("projects"));
    QBoxLayout* column = nullptr;
    // The call sets column through its reference parameter, so it has to come before the sections
    // are added.
    fillWith(this, formPage(m_view->activity(), m_form, column, FormHeight::fitted));
    m_invitationsSection = FormLook::section(QStringLiteral("Invitations"), m_invitations);
    m_invitationsSection->setObjectName(QStringLiteral("invitations"));
    column->addWidget(m_invitationsSection);
    column->addWidget(FormLook::section(QStringLiteral("Membership and settings"), m_projects));

    connect(m_view, &ProjectsView::changed, this, &ProjectsViewWidget::redraw);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_view, &ProjectsView::startRefresh);
    // Nothing has been signalled yet, so the first drawing is asked for here; it shows the
    // projects already known while the invitations wait for showEvent.
    redraw();
}

void ProjectsViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_view->reload();
}

void ProjectsViewWidget::redraw()
{
    m_form->setEnabled(!m_view->busy());
    FormLook::clear(m_invitations);
    // With no invitations the whole section goes, title included, whereas an empty project list
    // keeps its section and says so in a line.
    m_invitationsSection->setVisible(!m_view->invitations().isEmpty());
    for (const Record& invitation : m_view->invitations())
        m_invitations->addWidget(invitationRow(invitation));

    FormLook::clear(m_projects);
    const QList<Record> projects = m_view->projects();
    if (projects.isEmpty())
        m_projects->addWidget(FormLook::secondary(QStringLiteral("No projects yet.")));
    for (const Record& project : projects)
        m_projects->addWidget(projectRow(project));
}

QWidget* ProjectsViewWidget::invitationRow(const Record& invitation)
{
    auto* row = new QWidget;
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    QLabel* name = FormLook::plain(invitation.text(QStringLiteral("projectName")));
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    lines->addWidget(name);
    lines->addWidget(FormLook::secondary(invitation.text(QStringLiteral("invitedBy"))));

    auto* buttons = new QHBoxLayout;
    QPushButton* accept =
        FormLook::button(QStringLiteral("invitation-accept"), QStringLiteral("Accept"));
    QPushButton* decline =
        FormLook::button(QStringLiteral("invitation-decline"), QStringLiteral("Decline"));
    // Both handlers keep their own copy of the record, because the reference points into the
    // view's list, which the next load replaces.
    connect(accept, &QPushButton::clicked, m_view,
            [view = m_view, invitation] { view->startRespond(invitation, true); });
    connect(decline, &QPushButton::clicked, m_view,
            [view = m_view, invitation] { view->startRespond(invitation, false); });
    buttons->addWidget(accept);
    buttons->addWidget(decline);
    buttons->addStretch(1);
    lines->addLayout(buttons);
    return row;
}

QWidget* ProjectsViewWidget::projectRow(const Record& project)
{
    QBoxLayout* rows = nullptr;
    QPushButton* button = RowLook::rowButton(
        QStringLiteral("manage-project-") + project.text(QStringLiteral("id")), rows);
    auto* line = new QHBoxLayout;
    // The stretch of 1 gives the name all the spare width and so pushes the role to the right
    // edge.
    line->addWidget(FormLook::plain(project.text(QStringLiteral("name"))), 1);
    line->addWidget(RowLook::secondary(ProjectsView::roleText(project), 1.0));
    rows->addLayout(line);
    connect(button, &QPushButton::clicked, this, [this, project] { open(project); });
    return button;
}

void ProjectsViewWidget::open(const Record& project)
{
    // The callback captures the stack itself and not this widget, so going back does not depend on
    // this page's members.
    NavigationStack* stack = &m_stack;
    auto* page =
        new ProjectEditorWidget(m_view->request(), project, m_stack, [stack] { stack->back(); });
    m_stack.push(page, project.text(QStringLiteral("name")));
}
