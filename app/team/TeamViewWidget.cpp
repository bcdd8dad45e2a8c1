/*
 * Draws the team home and forwards its clicks. The records stay in TeamView: when it emits
 * changed, redraw sets the fixed parts and rebuilds the chosen panel from scratch. Coworker and
 * task pages are pushed on the navigation stack inside this sheet, while server pages go through
 * TeamView::showPage, whose pageChanged makes presentPage open a separate sheet. Loading starts
 * with the first show, not in the constructor. Since rows are thrown away on every change, their
 * handlers hold copies of the records or ids they need.
 */
#include "app/team/TeamViewWidget.h"

#include "app/kit/ButtonAccessible.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/IconButton.h"
#include "app/kit/Look.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/tasks/LinkRow.h"
#include "app/team/AgentViewWidget.h"
#include "app/team/TeamView.h"
#include "app/team/TeamWords.h"
#include "app/team/WorkRow.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QLabel* symbolLabel(const QString& name)
{
    auto* label = new QLabel;
    showSymbol(*label, name, 20);
    return label;
}

} // namespace

// Builds the fixed frame once: problem, progress, unavailable notice, picker and content, top to
// bottom, in a scrolling page that is the first on the stack. Which of them show is left to
// redraw. The view is a child of this widget and goes with it.
TeamViewWidget::TeamViewWidget(TeamRequest request, int panel, QWidget* parent)
    : QWidget(parent), m_view(new TeamView(std::move(request), panel, this)),
      m_stack(new NavigationStack), m_problem(new Problem),
      m_progress(FormLook::secondary(QStringLiteral("Loading…"))), m_unavailable(new QWidget),
      m_picker(new QWidget), m_panels(new QButtonGroup(this)), m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("team-home"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_problem->setObjectName(QStringLiteral("team-problem"));
    column->addWidget(m_problem);
    m_progress->setObjectName(QStringLiteral("team-progress"));
    column->addWidget(m_progress);

    m_unavailable->setObjectName(QStringLiteral("team-unavailable"));
    auto* notice = new QVBoxLayout(m_unavailable);
    notice->addWidget(symbolLabel(QStringLiteral("person.2")), 0, Qt::AlignHCenter);
    auto* noticeTitle = FormLook::plain(QStringLiteral("Tavro is unavailable"));
    noticeTitle->setFont(Look::scaled(noticeTitle->font(), 1.3, QFont::DemiBold));
    noticeTitle->setAlignment(Qt::AlignHCenter);
    notice->addWidget(noticeTitle);
    auto* noticeText =
        FormLook::secondary(QStringLiteral("This server hasn’t enabled Tavro for your account."));
    noticeText->setAlignment(Qt::AlignHCenter);
    notice->addWidget(noticeText);
    column->addWidget(m_unavailable);

    auto* options = new QHBoxLayout(m_picker);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(0);
    m_picker->setObjectName(QStringLiteral("team-view"));
    const QStringList names{QStringLiteral("team-panel-team"), QStringLiteral("team-panel-inbox"),
                            QStringLiteral("team-panel-tasks")};
    // The button ids are the positions 0, 1 and 2, which equal TeamView's Roster, Attention and
    // Tasks. idClicked passes them straight to setPanel, so the names must keep the enum's order.
    // Texts stay empty here because redraw fills them in, the inbox title with its current count.
    for (int index = 0; index < names.size(); ++index) {
        auto* option = FormLook::button(names[index], QString());
        option->setCheckable(true);
        ButtonAccessible::expose(*option, ButtonAccessible::Kind::panel);
        m_panels->addButton(option, index);
        options->addWidget(option);
    }
    m_panels->setExclusive(true);
    column->addWidget(m_picker);
    column->addLayout(m_content);
    column->addStretch(1);

    m_refresh = iconButton(QStringLiteral("team-refresh"), QStringLiteral("arrow.clockwise"),
                           QStringLiteral("Refresh"));
    auto* done = FormLook::button(QStringLiteral("team-done"), QStringLiteral("Done"));
    m_stack->toolbar()->layout()->addWidget(m_refresh);
    m_stack->toolbar()->layout()->addWidget(done);
    m_stack->push(scrolling(page), QStringLiteral("Team"));
    fillWith(this, m_stack);

    connect(m_refresh, &QPushButton::clicked, m_view, &TeamView::reload);
    // The platform's refresh key does the same as the button but is not disabled during a load; a
    // second refresh then supersedes the first.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, m_view, &TeamView::reload);
    connect(done, &QPushButton::clicked, this, [this] { m_view->request().finish(std::nullopt); });
    connect(m_panels, &QButtonGroup::idClicked, m_view, &TeamView::setPanel);
    connect(m_view, &TeamView::changed, this, &TeamViewWidget::redraw);
    connect(m_view, &TeamView::pageChanged, this, &TeamViewWidget::presentPage);
    // Comes last, since redraw uses m_refresh and the picker buttons. It shows the loading state,
    // because the view starts out as loading.
    redraw();
}

void TeamViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window.
    // Together with m_shown this gives one load from here in the widget's life; later ones come
    // from Refresh or a closed page.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        m_view->reload();
    }
}

void TeamViewWidget::redraw()
{
    const bool gated = m_view->gate().has_value();
    const bool enabled = m_view->enabled();
    m_problem->setText(m_view->problem());
    m_progress->setVisible(m_view->loading());
    m_refresh->setEnabled(!m_view->loading());
    // The notice needs an answer that says no. While the first status is pending, or after a
    // failure, there is no gate, and the progress or the problem shows instead.
    m_unavailable->setVisible(gated && !enabled);
    m_picker->setVisible(enabled);
    const QStringList titles{QStringLiteral("Team"), m_view->inboxTitle(), QStringLiteral("Tasks")};
    for (int index = 0; index < titles.size(); ++index) {
        QAbstractButton* option = m_panels->button(index);
        option->setText(titles[index]);
        // An exclusive group ignores unchecking its checked button. Going from panel 0 to 1, the
        // false for 0 has no effect and the true for 1 then unchecks it. setChecked does not emit
        // idClicked, so this can't loop back into setPanel.
        option->setChecked(index == m_view->panel());
    }
    // Cleared before the enabled check, so rows from an earlier load disappear when the gate is
    // lost.
    FormLook::clear(m_content);
    if (!enabled)
        return;
    switch (m_view->panel()) {
    case TeamView::Roster:
        drawRoster();
        break;
    case TeamView::Attention:
        drawAttention();
        break;
    default:
        drawTasks();
        break;
    }
}

void TeamViewWidget::drawRoster()
{
    QBoxLayout* rows = nullptr;
    m_content->addWidget(FormLook::section(QStringLiteral("Coworkers"), rows));
    for (const Record& agent : m_view->agents()) {
        auto* row = new LinkRow;
        row->setObjectName(QStringLiteral("team-agent-") + agent.id());
        auto* line = new QHBoxLayout;
        const bool lead = agent.text(QStringLiteral("kind")) == QStringLiteral("tavro");
        line->addWidget(symbolLabel(lead ? QStringLiteral("sparkles") : QStringLiteral("person")));
        auto* names = new QVBoxLayout;
        auto* name = FormLook::plain(agent.text(QStringLiteral("name")));
        name->setFont(Look::scaled(name->font(), 1.0, QFont::DemiBold));
        names->addWidget(name);
        names->addWidget(
            FormLook::caption(TeamWords::capitalised(agent.text(QStringLiteral("presence")))));
        line->addLayout(names, 1);
        const QString waiting = TeamWords::waiting(agent);
        if (!waiting.isEmpty()) {
            QLabel* count = FormLook::caption(waiting);
            count->setObjectName(QStringLiteral("team-waiting"));
            line->addWidget(count);
        }
        row->lines()->addLayout(line);
        // The gate is copied along with the agent, so the page opens with the status this row was
        // drawn from even if a refresh has since started to replace it. Rows are drawn only when
        // enabled, which needs a gate, so the empty Record is just a fallback.
        const Record gate = m_view->gate().value_or(Record());
        connect(row, &LinkRow::clicked, this, [this, agent, gate] {
            auto* page = new AgentViewWidget(
                m_view->request(), agent, gate,
                [this](QWidget* pushed, const QString& title) { m_stack->push(pushed, title); });
            m_stack->push(page, agent.text(QStringLiteral("name")));
        });
        rows->addWidget(row);
    }
    // Adding coworkers, managing and skills need the separate team flag; with enabled alone the
    // roster ends here.
    if (!m_view->team())
        return;
    auto* add = new QPushButton(symbol(QStringLiteral("person.badge.plus")),
                                QStringLiteral("New coworker"));
    add->setObjectName(QStringLiteral("team-add"));
    connect(add, &QPushButton::clicked, m_view,
            [this] { m_view->showPage(ServerPage(ServerPage::Kind::Coworker)); });
    m_content->addWidget(add);
    auto* manage = FormLook::button(QStringLiteral("team-manage"), QStringLiteral("Manage team"));
    connect(manage, &QPushButton::clicked, m_view,
            [this] { m_view->showPage(ServerPage(ServerPage::Kind::Manage)); });
    m_content->addWidget(manage);
    auto* skills = FormLook::button(QStringLiteral("team-skills"), QStringLiteral("Skills"));
    connect(skills, &QPushButton::clicked, m_view,
            [this] { m_view->showPage(ServerPage(ServerPage::Kind::Skills)); });
    m_content->addWidget(skills);
}

void TeamViewWidget::drawAttention()
{
    QBoxLayout* rows = nullptr;
    m_content->addWidget(FormLook::section(QStringLiteral("Needs your attention"), rows));
    if (m_view->inbox().isEmpty()) {
        QLabel* caughtUp = FormLook::secondary(QStringLiteral("You’re all caught up."));
        caughtUp->setObjectName(QStringLiteral("team-caught-up"));
        rows->addWidget(caughtUp);
    }
    int index = 0;
    for (const Record& item : m_view->inbox()) {
        auto* row = new LinkRow;
        // Numbered by position, not by id: the first item is team-item-0, and the numbers start
        // over with every redraw.
        row->setObjectName(QStringLiteral("team-item-") + QString::number(index++));
        row->lines()->setSpacing(4);
        row->lines()->addWidget(FormLook::plain(TeamWords::attentionKind(item)));
        auto* detail = new ClampedLabel(3);
        detail->setText(TeamWords::attentionDetail(item));
        Look::makeSecondary(*detail);
        row->lines()->addWidget(detail);
        connect(row, &LinkRow::clicked, m_view, [this, item] { m_view->openItem(item); });
        rows->addWidget(row);
    }
    // Added below the caught-up line too, so the server's page can be reached with nothing listed.
    auto* review = FormLook::button(QStringLiteral("team-review"),
                                    QStringLiteral("Review decisions and approvals"));
    connect(review, &QPushButton::clicked, m_view, &TeamView::review);
    rows->addWidget(review);
    if (!m_view->team())
        return;
    auto* updates =
        FormLook::button(QStringLiteral("team-updates"), QStringLiteral("Updates and threads"));
    connect(updates, &QPushButton::clicked, m_view,
            [this] { m_view->showPage(ServerPage(ServerPage::Kind::Updates)); });
    rows->addWidget(updates);
}

void TeamViewWidget::drawTasks()
{
    if (m_view->tasks().isEmpty()) {
        QLabel* none = FormLook::secondary(QStringLiteral("No tasks yet."));
        none->setObjectName(QStringLiteral("team-no-tasks"));
        m_content->addWidget(none);
    }
    for (const Record& task : m_view->tasks()) {
        auto* row = new WorkRow(task);
        const QString id = task.id();
        row->setObjectName(QStringLiteral("team-task-") + id);
        connect(row, &LinkRow::clicked, this, [this, id] {
            // The page gets the home's own finish, so ending there ends the whole sheet. taskPage
            // gives null once the workspace is gone, and then nothing is pushed.
            const TeamRequest& request = m_view->request();
            // The task page carries its own "Task" heading with its Refresh button.
            if (QWidget* page = request.taskPage(id, request.finish))
                m_stack->push(page, {});
        });
        m_content->addWidget(row);
    }
}

void TeamViewWidget::presentPage()
{
    const std::optional<ServerPage>& page = m_view->page();
    // pageChanged also fires when pageClosed clears the page; there is nothing to open then.
    if (!page)
        return;
    const QPointer<TeamView> view(m_view);
    // The sheet may close after this home is gone, so the callback checks view. Otherwise
    // pageClosed forgets the page and reloads, which picks up changes made on it.
    m_view->request().showPage(*page, this, [view] {
        if (view)
            view->pageClosed();
    });
}
