/*
 * Shows the learned skills as rows under a scope picker, with all data coming from the SkillsView
 * it owns. Showing the widget or pressing the refresh shortcut starts a load, and the view's
 * changed() signal leads to redraw(), which refills the picker and rebuilds every row. The picker
 * writes only the scope back to the view, and the resulting signal redraws the list. Clicking a
 * row pushes a review onto the stack the widget was given, and dismissing it steps back.
 */
#include "app/skills/SkillsViewWidget.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Tone.h"
#include "app/skills/SkillReviewWidget.h"
#include "app/skills/SkillRows.h"
#include "app/skills/SkillsView.h"
#include "app/tasks/LinkRow.h"
#include "client/documents/ServerPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

// The view is built from m_request, not from the parameter, which has been moved from by then.
// This depends on m_request being declared before m_view in the class.
SkillsViewWidget::SkillsViewWidget(SkillsRequest request, NavigationStack& stack, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)),
      m_view(new SkillsView(m_request.api, m_request.chatList, this)), m_stack(stack),
      m_scope(FormLook::picker()),
      m_empty(FormLook::secondary(QStringLiteral("No learned skills in this scope yet.")))
{
    setObjectName(QStringLiteral("skills"));
    auto* form = new QWidget;
    QBoxLayout* column = nullptr;
    fillWith(this, formPage(m_view->activity(), form, column, FormHeight::fitted));
    column->addWidget(FormLook::secondary(
        QStringLiteral("Save a finished task as a skill from its details. Review it here, then "
                       "choose it in a coworker's settings.")));
    auto* picker = new QFormLayout;
    m_scope->setObjectName(QStringLiteral("skill-scope"));
    picker->addRow(QStringLiteral("Skill scope"), m_scope);
    column->addLayout(picker);
    m_empty->setObjectName(QStringLiteral("skills-empty"));
    column->addWidget(m_empty);
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    column->addWidget(rows);
    LinkRow* permissions = SkillRows::link(QStringLiteral("skills-permissions"),
                                           QStringLiteral("Project permissions"));
    column->addWidget(permissions);

    // activated fires only when the person picks an entry, so filling the picker from code does
    // not set the scope.
    connect(m_scope, &QComboBox::activated, m_view,
            [this] { m_view->setScope(m_scope->currentData().toString()); });
    connect(permissions, &LinkRow::clicked, this,
            [this] { m_request.showPage(ServerPage(ServerPage::Kind::Permissions), this, {}); });
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_view, &SkillsView::reload);
    connect(m_view, &SkillsView::changed, this, &SkillsViewWidget::redraw);
    // Draws the picker and the empty list at once, before any load has answered.
    redraw();
}

void SkillsViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and needs no new load.
    if (!event->spontaneous())
        m_view->reload();
}

void SkillsViewWidget::redraw()
{
    fillScopes();
    const QList<Record> shown = m_view->shown();
    // Before the first successful load there are no skills to judge, so the "No learned skills"
    // text stays hidden instead of claiming an empty list.
    m_empty->setVisible(m_view->skills() && shown.isEmpty());
    FormLook::clear(m_rows);
    for (const Record& skill : shown)
        m_rows->addWidget(skillRow(skill));
}

void SkillsViewWidget::fillScopes()
{
    // Clearing and adding items moves the current index, and the blocker keeps those signals from
    // reaching anyone while the picker is rebuilt.
    const QSignalBlocker quiet(m_scope);
    m_scope->clear();
    m_scope->addItem(QStringLiteral("All scopes"), QStringLiteral("all"));
    m_scope->addItem(QStringLiteral("Personal"), QStringLiteral("personal"));
    for (const Record& project : m_view->projects())
        m_scope->addItem(project.text(QStringLiteral("name")), project.id());
    // The selection is restored by the stored scope value, not by the visible name, so two
    // projects with the same name stay distinct.
    m_scope->setCurrentIndex(m_scope->findData(m_view->scope()));
}

QWidget* SkillsViewWidget::skillRow(const Record& skill)
{
    LinkRow* row =
        SkillRows::link(QStringLiteral("skill-") + skill.id(), skill.text(QStringLiteral("name")),
                        SkillsView::stateWord(skill));
    QLabel* state = SkillRows::value(*row);
    if (SkillsView::awaitsReview(skill))
        setTone(*state, Tone::warning);
    auto* caption = new ClampedLabel(2);
    caption->setText(m_view->caption(skill));
    caption->setFont(Look::scaled(caption->font(), 0.85));
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    Look::makeSecondary(*caption);
    row->lines()->addWidget(caption);
    // The record is captured by value, since the loop variable it came from is gone by the time of
    // a click.
    connect(row, &LinkRow::clicked, this, [this, skill] { open(skill); });
    return row;
}

void SkillsViewWidget::open(const Record& skill)
{
    auto* review = new SkillReviewWidget(m_request.api, skill.id());
    NavigationStack* stack = &m_stack;
    // Using the stack as context drops the connection if the stack goes first.
    connect(review, &SkillReviewWidget::dismissed, stack, [stack] { stack->back(); });
    m_stack.push(review, QStringLiteral("Review skill"));
}
