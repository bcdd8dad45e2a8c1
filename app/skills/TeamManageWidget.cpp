/*
 * Draws the manage screen in four sections: scheduled routines, computers, learned skills and
 * archived coworkers. The constructor builds the frame and the fixed skills links once, and
 * redraw() empties and refills the other three sections each time the TeamManage it owns reports a
 * change. Data is loaded on the first show and by the refresh shortcut. Clicks either push a
 * widget onto the shared stack or open a server page through the request's showPage, and nothing
 * here edits the data.
 */
#include "app/skills/TeamManageWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/skills/RoutineViewWidget.h"
#include "app/skills/SkillRows.h"
#include "app/skills/SkillsViewWidget.h"
#include "app/skills/TeamManage.h"
#include "app/tasks/LinkRow.h"
#include "client/documents/ServerPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

TeamManageWidget::TeamManageWidget(SkillsRequest request, NavigationStack& stack, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)),
      m_manage(new TeamManage(m_request.api, m_request.chatList, this)), m_stack(stack)
{
    setObjectName(QStringLiteral("team-manage"));
    auto* form = new QWidget;
    QBoxLayout* column = nullptr;
    fillWith(this, formPage(m_manage->activity(), form, column, FormHeight::fitted));
    // section() hands back the layout of its content through the second argument. All three member
    // layouts must be set this way before the first redraw(), which clears and fills them.
    QGroupBox* scheduled = FormLook::section(QStringLiteral("Scheduled"), m_scheduled);
    scheduled->setObjectName(QStringLiteral("manage-scheduled"));
    column->addWidget(scheduled);
    column->addWidget(FormLook::section(QStringLiteral("Computers"), m_computers));

    QBoxLayout* skills = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Learned skills"), skills));
    LinkRow* drafts = SkillRows::link(QStringLiteral("manage-skills"),
                                      QStringLiteral("Drafts saved from finished work"));
    skills->addWidget(drafts);
    LinkRow* permissions = SkillRows::link(QStringLiteral("manage-permissions"),
                                           QStringLiteral("Project permissions"));
    skills->addWidget(permissions);
    QGroupBox* archived = FormLook::section(QStringLiteral("Archived coworkers"), m_archived);
    archived->setObjectName(QStringLiteral("manage-archived"));
    column->addWidget(archived);

    connect(drafts, &LinkRow::clicked, this, [this] {
        // The list gets the same request and stack, so a review opened from it lands on top of
        // this screen's navigation and steps back through it.
        m_stack.push(new SkillsViewWidget(m_request, m_stack), QStringLiteral("Learned skills"));
    });
    connect(permissions, &LinkRow::clicked, this,
            [this] { showPage(ServerPage(ServerPage::Kind::Permissions)); });
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_manage, &TeamManage::reload);
    // Also on a new problem, which TeamManage passes on as a change.
    connect(m_manage, &TeamManage::changed, this, &TeamManageWidget::redraw);
    // Fills the sections before any load. The computers section can already be complete here,
    // because it reads from the chat list.
    redraw();
}

void TeamManageWidget::showEvent(QShowEvent* event)
{
    // After a failed first load the routines are still unset, so the next show tries again. The
    // busy check keeps a second show from starting another load while one is running.
    QWidget::showEvent(event);
    // Loaded when first shown; coming back from a pushed screen does not reload by itself.
    if (!event->spontaneous() && !m_manage->routines() && !m_manage->activity().busy())
        m_manage->reload();
}

void TeamManageWidget::redraw()
{
    const TeamManage& manage = *m_manage;
    FormLook::clear(m_scheduled);
    // The text needs a loaded but empty list. While nothing has loaded, the section stays without
    // it, so an unanswered request does not look like an empty schedule.
    if (manage.routines() && manage.routines()->isEmpty()) {
        QLabel* nothing = FormLook::secondary(QStringLiteral("Nothing scheduled."));
        nothing->setObjectName(QStringLiteral("manage-nothing"));
        m_scheduled->addWidget(nothing);
    }
    for (const TeamManage::Scheduled& row : manage.scheduled()) {
        LinkRow* link = SkillRows::link(QStringLiteral("manage-routine-") + row.routine.id(),
                                        row.routine.text(QStringLiteral("name")),
                                        TeamManage::value(row.routine));
        link->lines()->addWidget(RowLook::secondary(TeamManage::caption(row)));
        // A copy for the click handler, which runs long after the loop variable is gone.
        const Record agent = row.agent;
        connect(link, &LinkRow::clicked, this, [this, agent] { openRoutines(agent); });
        m_scheduled->addWidget(link);
    }
    // The row appears only when an active lead agent exists, and it opens that agent's routines,
    // the same screen a routine row opens for its owner.
    if (const std::optional<Record> tavro = manage.tavro()) {
        LinkRow* fresh = SkillRows::link(
            QStringLiteral("manage-new-routine"), QStringLiteral("New routine"),
            tavro->text(QStringLiteral("name")) + QStringLiteral(" sets it up with you"));
        const Record agent = *tavro;
        connect(fresh, &LinkRow::clicked, this, [this, agent] { openRoutines(agent); });
        m_scheduled->addWidget(fresh);
    }

    FormLook::clear(m_computers);
    // Does not wait for the load, since both the Voda state and the count come from the chat list.
    if (manage.vodaEnabled()) {
        LinkRow* computers = SkillRows::link(QStringLiteral("manage-computers"),
                                             QStringLiteral("Your computers"), manage.computers());
        connect(computers, &LinkRow::clicked, this,
                [this] { showPage(ServerPage(ServerPage::Kind::Voda)); });
        m_computers->addWidget(computers);
    } else {
        QLabel* off =
            FormLook::secondary(QStringLiteral("Velquarin Voda is not on for this account."));
        off->setObjectName(QStringLiteral("manage-voda-off"));
        m_computers->addWidget(off);
    }

    FormLook::clear(m_archived);
    // Empty both before a load and when nobody is archived, so the checks below consult
    // routines(), which is set together with the coworkers, to tell the two apart.
    const QList<Record> archived = manage.archived();
    // An unanswered load leaves the list out and says why there, as the problem above does.
    if (manage.routines() && archived.isEmpty())
        m_archived->addWidget(FormLook::secondary(QStringLiteral("None.")));
    // Applies only until a first load succeeds. A later failure keeps the old rows, so the reason
    // is not repeated here. activity() is not const, hence the call through m_manage and not
    // through the const reference.
    if (!manage.routines() && m_manage->activity().problem()) {
        QLabel* why = FormLook::secondary(*m_manage->activity().problem());
        why->setObjectName(QStringLiteral("manage-archived-problem"));
        m_archived->addWidget(why);
    }
    for (const Record& agent : archived) {
        LinkRow* link =
            SkillRows::link(QStringLiteral("manage-archived-") + agent.id(),
                            agent.text(QStringLiteral("name")), QStringLiteral("History only"));
        // The profile page needs only the id, so the handler keeps that and not the whole record.
        const QString id = agent.id();
        connect(link, &LinkRow::clicked, this,
                [this, id] { showPage(ServerPage(ServerPage::Kind::Profile, id)); });
        m_archived->addWidget(link);
    }
}

void TeamManageWidget::openRoutines(const Record& agent)
{
    // The routines widget receives a copy of the request and the agent as it was when the row was
    // drawn.
    m_stack.push(new RoutineViewWidget(m_request, agent), QStringLiteral("Routines"));
}

void TeamManageWidget::showPage(const ServerPage& page)
{
    // The sheet opens over this widget, and the empty callback means closing it triggers nothing
    // here, so fresh data comes with the refresh shortcut.
    m_request.showPage(page, this, {});
}
