/*
 * Draws the state of an AutomationsView and passes clicks back to it or to the two callbacks given
 * by the owner. The constructor lays out the fixed parts once; redraw() then runs on every
 * changed(), adjusts what is visible and builds the rows from scratch. Rows are not edited in
 * place: a click on a switch goes to toggle(), and the new value appears with the rows built after
 * the reload.
 */
#include "app/automations/AutomationsViewWidget.h"

#include "app/automations/AutomationDetail.h"
#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "client/actions/ActionKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Any kind other than the two named falls through to the clock, so a kind unknown here still gets
// an icon.
QString symbolName(const Record& automation)
{
    const QString kind = automation.text(QStringLiteral("kind"));
    if (kind == QLatin1String("webhook"))
        return QStringLiteral("link");
    if (kind == QLatin1String("once"))
        return QStringLiteral("calendar");
    return QStringLiteral("clock");
}

using RowLook::passive;

} // namespace

AutomationsViewWidget::AutomationsViewWidget(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                                             Open open, Create create, QWidget* toolbar,
                                             QWidget* parent)
    : QWidget(parent), m_view(new AutomationsView(std::move(api), chatList, this)),
      m_open(std::move(open)),
      m_create(new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("New automation"))),
      m_noChats(RowLook::secondary(
          QStringLiteral("Create a chat or agent chat first to choose where prompts run."), 1.0)),
      m_problem(new Problem), m_loading(RowLook::secondary(QStringLiteral("Loading\u2026"))),
      m_empty(RowLook::secondary(
          QStringLiteral("No automations yet. Add a schedule for a repeated prompt, or a webhook "
                         "another app can call."),
          1.0)),
      m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("automations"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    QLabel* lead = FormLook::plain(
        QStringLiteral("Send prompts into a chat on a schedule or from another app."));
    lead->setWordWrap(true);
    column->addWidget(lead);
    m_noChats->setObjectName(QStringLiteral("automations-no-chats"));
    m_noChats->setWordWrap(true);
    column->addWidget(m_noChats);
    m_problem->setObjectName(QStringLiteral("automations-problem"));
    column->addWidget(m_problem);
    auto* refresh =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("automations-refresh"));
    connect(refresh, &QPushButton::clicked, m_view, &AutomationsView::reload);
    m_loading->setObjectName(QStringLiteral("automations-loading"));
    column->addWidget(m_loading);
    m_empty->setObjectName(QStringLiteral("automations-empty"));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    column->addLayout(m_rows);
    column->addStretch(1);

    m_create->setObjectName(QStringLiteral("automations-new"));
    // The chats are read at the click and not when the button is made, so the callback gets the
    // list as it stands then.
    connect(m_create, &QPushButton::clicked, this,
            [this, create = std::move(create)] { create(m_view->chats()); });
    // Without a toolbar that has a layout, the buttons get a bar of their own. It goes in at index
    // 0, above the lead line, although it is built last, and the stretch before the buttons pushes
    // them to the far end.
    if (toolbar && toolbar->layout()) {
        toolbar->layout()->addWidget(refresh);
        toolbar->layout()->addWidget(m_create);
    } else {
        auto* bar = new QHBoxLayout;
        bar->addStretch(1);
        bar->addWidget(refresh);
        bar->addWidget(m_create);
        column->insertLayout(0, bar);
    }

    fillWith(this, scrolling(page));
    // The signal is connected before the load starts so that its outcome cannot be missed. The
    // redraw() in between shows the first state, with neither jobs nor a problem, which is the
    // loading line.
    connect(m_view, &AutomationsView::changed, this, &AutomationsViewWidget::redraw);
    redraw();
    m_view->reload();
}

void AutomationsViewWidget::redraw()
{
    const bool noChats = m_view->chats().isEmpty();
    m_noChats->setVisible(noChats);
    m_create->setEnabled(!noChats);
    m_problem->setText(m_view->problem());
    m_loading->setVisible(m_view->loading());
    // Jobs not loaded yet differ from no jobs: before the first answer, and after a failed first
    // load, jobs() holds no value and this hint stays hidden. It shows only for a loaded list with
    // 0 entries.
    m_empty->setVisible(m_view->jobs() && m_view->jobs()->isEmpty());
    FormLook::clear(m_rows);
    for (const Record& automation : m_view->jobs().value_or(QList<Record>()))
        m_rows->addWidget(row(automation));
}

QWidget* AutomationsViewWidget::row(const Record& automation)
{
    const QString id = automation.text(QStringLiteral("id"));
    QBoxLayout* lines = nullptr;
    QPushButton* button = RowLook::rowButton(QStringLiteral("automation-") + id, lines);
    auto* line = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setFixedSize(20, 20);
    showSymbol(*icon, symbolName(automation), 20);
    line->addWidget(passive(icon), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString name = automation.text(QStringLiteral("name"));
    texts->addWidget(passive(FormLook::plain(name)));
    texts->addWidget(passive(RowLook::secondary(
        composed(QStringLiteral("%1 · %2"),
                 {m_view->chatTitle(automation), AutomationDetail::schedule(automation)}))));
    line->addLayout(texts, 1);
    if (ActionKit::isTrue(automation, QStringLiteral("canManage"))) {
        auto* on = new QCheckBox;
        on->setObjectName(QStringLiteral("automation-switch-") + id);
        on->setAccessibleName(name + QStringLiteral(" on"));
        const bool enabled = ActionKit::isTrue(automation, QStringLiteral("enabled"));
        on->setChecked(enabled);
        // The switch keeps the stored value until the reload after the server's answer.
        connect(on, &QCheckBox::clicked, this, [this, on, automation, enabled](bool wanted) {
            // Qt has already flipped the box when clicked() arrives, so it is set back here. For
            // an automation that is on, `wanted` is false: the box returns to on while toggle()
            // sends false. setChecked() does not emit clicked(), so the handler does not run
            // again.
            on->setChecked(enabled);
            m_view->toggle(automation, wanted);
        });
        line->addWidget(on, 0, Qt::AlignVCenter);
    } else {
        QLabel* state = RowLook::secondary(AutomationDetail::state(automation));
        state->setObjectName(QStringLiteral("automation-state-") + id);
        line->addWidget(passive(state), 0, Qt::AlignVCenter);
    }
    lines->addLayout(line);
    // The lambda keeps its own copy of the record, since the button outlives the loop variable in
    // redraw().
    connect(button, &QPushButton::clicked, this, [this, automation] { m_open(automation); });
    return button;
}
