/*
 * Draws a coworker's page and passes its buttons on to AgentView. The rows are chosen once, in the
 * constructor, from the agent's state and the gate; afterwards only the problem text and the
 * message button change, through redraw. Server pages take a round trip: a click makes the view
 * store a page and emit pageChanged, presentPage shows it, and closing it calls the view's
 * pageClosed.
 */
#include "app/team/AgentViewWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/tasks/LinkRow.h"
#include "app/team/AgentView.h"
#include "app/team/AssignmentViewWidget.h"
#include "app/team/TeamWords.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The view is a child of this widget, so it goes when the widget does. The records are moved into
// it; code below must read them through m_view, not from the parameters.
AgentViewWidget::AgentViewWidget(TeamRequest request, Record agent, Record gate, Push push,
                                 QWidget* parent)
    : QWidget(parent),
      m_view(new AgentView(std::move(request), std::move(agent), std::move(gate), this)),
      m_push(std::move(push)), m_problem(new Problem)
{
    setObjectName(QStringLiteral("agent-page"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    QLabel* about = FormLook::plain(TeamWords::about(m_view->agent()));
    about->setObjectName(QStringLiteral("agent-about"));
    column->addWidget(about);
    m_problem->setObjectName(QStringLiteral("agent-problem"));
    column->addWidget(m_problem);

    // An inactive agent gets neither messaging nor delegation, nor the paused notice, and
    // m_message stays null.
    if (m_view->active()) {
        m_message = new QPushButton(symbol(QStringLiteral("bubble.left")),
                                    QStringLiteral("Message ") + m_view->name());
        m_message->setObjectName(QStringLiteral("agent-message"));
        connect(m_message, &QPushButton::clicked, m_view, &AgentView::startMessage);
        column->addWidget(m_message);
        if (m_view->admissionOpen()) {
            auto* delegate = new LinkRow;
            delegate->setObjectName(QStringLiteral("agent-delegate"));
            delegate->lines()->addWidget(FormLook::plain(QStringLiteral("Delegate a task")));
            // The new page receives a copy of m_push, so what it opens lands in the same sheet.
            connect(delegate, &LinkRow::clicked, this, [this] {
                m_push(new AssignmentViewWidget(m_view->request(), m_view->agent(), m_push),
                       QStringLiteral("Delegate"));
            });
            column->addWidget(delegate);
        } else {
            QLabel* paused = FormLook::secondary(QStringLiteral("New tasks are paused."));
            paused->setObjectName(QStringLiteral("agent-paused"));
            column->addWidget(paused);
        }
    }
    // Routines are optional: without a supplier in the request the row is left out.
    if (m_view->request().routines) {
        auto* routines = new LinkRow;
        routines->setObjectName(QStringLiteral("agent-routines"));
        routines->lines()->addWidget(FormLook::plain(QStringLiteral("Routines")));
        connect(routines, &LinkRow::clicked, this, [this] {
            // The supplier may return no page, in which case nothing is pushed.
            if (QWidget* page = m_view->request().routines(m_view->agent()))
                m_push(page, QStringLiteral("Routines"));
        });
        column->addWidget(routines);
    }
    auto* work = new QPushButton(QStringLiteral("Work and history"));
    work->setObjectName(QStringLiteral("agent-work"));
    connect(work, &QPushButton::clicked, m_view, &AgentView::openWork);
    column->addWidget(work);
    if (m_view->team()) {
        auto* profile = new QPushButton(QStringLiteral("Profile and settings"));
        profile->setObjectName(QStringLiteral("agent-profile"));
        connect(profile, &QPushButton::clicked, m_view, &AgentView::openProfile);
        column->addWidget(profile);
        auto* access = new QPushButton(QStringLiteral("Access rules"));
        access->setObjectName(QStringLiteral("agent-access"));
        connect(access, &QPushButton::clicked, m_view, &AgentView::openAccess);
        column->addWidget(access);
    }
    column->addStretch(1);
    fillWith(this, scrolling(page));

    // These signals report changes only, so the closing redraw call is needed to set the first
    // state.
    connect(&m_view->activity(), &ScreenActivity::problemChanged, this, &AgentViewWidget::redraw);
    connect(&m_view->activity(), &ScreenActivity::busyChanged, this, &AgentViewWidget::redraw);
    connect(m_view, &AgentView::pageChanged, this, &AgentViewWidget::presentPage);
    redraw();
}

void AgentViewWidget::redraw()
{
    m_problem->setText(m_view->activity().problem());
    // The button exists only for an active agent. Disabling it while the activity is busy keeps a
    // second click from starting another message.
    if (m_message)
        m_message->setEnabled(!m_view->activity().busy());
}

void AgentViewWidget::presentPage()
{
    const std::optional<ServerPage>& page = m_view->page();
    // pageChanged also fires when a page closes. The page is empty then, and returning here ends
    // the round trip.
    if (!page)
        return;
    // The close callback can outlive this widget and its view, so it holds a guarded pointer
    // instead of this.
    const QPointer<AgentView> view(m_view);
    m_view->request().showPage(*page, this, [view] {
        if (view)
            view->pageClosed();
    });
}
