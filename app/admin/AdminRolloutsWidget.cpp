/*
 * Builds the rollouts form once and afterwards only refreshes its values. Input goes from the
 * controls into the model, and the model's changed signal leads back to redraw(), which writes
 * every shown value again. Signal blockers keep that writing from being taken for input by the
 * person.
 */
#include "app/admin/AdminRolloutsWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminRollouts.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/FormLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "client/actions/AdminAction.h"
#include "client/async/TaskSlot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString what()
{
    return QStringLiteral("The rollouts page");
}

// The label takes all the spare width, which pushes the stepper to the far end of the row.
QWidget* stepperRow(QLabel* label, QSpinBox* stepper)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(label, 1);
    line->addWidget(stepper);
    return row;
}

// Shows a loaded value as it is: the range widens to hold it rather than clamp it.
void showValue(QSpinBox* stepper, int value, int lowest, int highest)
{
    // Changing the range can change the value too, so both calls are covered; otherwise
    // valueChanged would write to the model and start another redraw from within this one.
    const QSignalBlocker quiet(stepper);
    // The range has to come first, because setValue clamps to the range in force. With limits of 1
    // and 100, a loaded 150 gives 1 to 150; once the value is 80, the next redraw narrows it to 1
    // to 100 again.
    stepper->setRange(std::min(lowest, value), std::max(highest, value));
    stepper->setValue(value);
}

} // namespace

AdminRolloutsWidget::AdminRolloutsWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_rollouts(new AdminRollouts(request.api, request.account, this)),
      m_tavro(nullptr), m_reach(FormLook::picker()), m_pilot(FormLook::secondary(QString())),
      m_voda(nullptr), m_perAccountLabel(FormLook::plain(QString())), m_perAccount(new QSpinBox),
      m_serverLabel(FormLook::plain(QString())), m_server(new QSpinBox),
      m_save(new QPushButton(QStringLiteral("Save"))), m_now(FormLook::secondary(QString()))
{
    setObjectName(QStringLiteral("admin-rollouts"));
    m_reach->setObjectName(QStringLiteral("admin-tavro-reach"));
    // The value travels as item data: it is what gets sent and what redraw() searches for, while
    // the title is only displayed.
    for (const AdminAction::Level& level : AdminAction::reachLevels())
        m_reach->addItem(level.title, level.value);
    m_pilot->setObjectName(QStringLiteral("admin-tavro-pilot"));
    m_perAccount->setObjectName(QStringLiteral("admin-voda-per-account"));
    m_server->setObjectName(QStringLiteral("admin-voda-server"));
    m_save->setObjectName(QStringLiteral("admin-voda-save"));
    m_now->setObjectName(QStringLiteral("admin-voda-now"));
    m_now->setWordWrap(false);
    m_pilot->setWordWrap(false);
    auto* reload =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Reload"));
    reload->setObjectName(QStringLiteral("admin-rollouts-reload"));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(reload);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    // Each setting has its own engine, so each gets its own activity rows and one problem doesn't
    // hide the other.
    column->addWidget(new ActivityRows(m_rollouts->tavro().activity()));
    column->addWidget(new ActivityRows(m_rollouts->voda().activity()));
    QBoxLayout* rows = nullptr;
    // The section hands its layout back through rows; the second section below points it at
    // another layout, so rows for this one must be added before that.
    m_tavro = FormLook::section(QStringLiteral("Tavro"), rows);
    auto* reachRow = new QHBoxLayout;
    reachRow->addWidget(FormLook::plain(QStringLiteral("Tavro in people's chats")), 1);
    reachRow->addWidget(m_reach);
    rows->addLayout(reachRow);
    auto* pilotRow = new QHBoxLayout;
    pilotRow->addWidget(FormLook::plain(QStringLiteral("Pilot list")), 1);
    pilotRow->addWidget(m_pilot);
    rows->addLayout(pilotRow);
    rows->addWidget(FormLook::caption(
        QStringLiteral("Each person's own settings still decide where Tavro may post or work.")));
    column->addWidget(m_tavro);

    m_voda = FormLook::section(QStringLiteral("AI replies at once for Voda"), rows);
    rows->addWidget(stepperRow(m_perAccountLabel, m_perAccount));
    rows->addWidget(stepperRow(m_serverLabel, m_server));
    rows->addWidget(m_save);
    auto* nowRow = new QHBoxLayout;
    nowRow->addWidget(FormLook::plain(QStringLiteral("Now")), 1);
    nowRow->addWidget(m_now);
    rows->addLayout(nowRow);
    rows->addWidget(FormLook::caption(QStringLiteral("Computers and API calls together.")));
    column->addWidget(m_voda);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addLayout(bar);
    whole->addWidget(scrolling(form), 1);

    // The activated signal comes only from a choice by the person, so setting the index in
    // redraw() never sends anything.
    connect(m_reach, &QComboBox::activated, m_rollouts, [this](int index) {
        runDetached(m_rollouts->chooseReach(m_reach->itemData(index).toString()), what());
    });
    // The cap is a plain field and assigning it emits nothing, so the label and the Save button
    // are refreshed by calling redraw() directly.
    connect(m_perAccount, &QSpinBox::valueChanged, m_rollouts, [this](int value) {
        m_rollouts->perAccount = value;
        redraw();
    });
    connect(m_server, &QSpinBox::valueChanged, m_rollouts, [this](int value) {
        m_rollouts->server = value;
        redraw();
    });
    connect(m_save, &QPushButton::clicked, m_rollouts,
            [this] { runDetached(m_rollouts->saveVoda(), what()); });
    connect(reload, &QPushButton::clicked, m_rollouts,
            [this] { runDetached(m_rollouts->load(), what()); });
    connect(m_rollouts, &AdminRollouts::changed, this, &AdminRolloutsWidget::redraw);
    // Drawn before the first load starts: without data both sections are hidden, and each appears
    // when its own read has answered.
    redraw();
    runDetached(m_rollouts->load(), what());
}

void AdminRolloutsWidget::redraw()
{
    m_tavro->setVisible(m_rollouts->showsTavro());
    {
        const QSignalBlocker quiet(m_reach);
        // A level that isn't in the list gives index -1, which leaves the picker blank. After a
        // refused change, the reloaded record puts the picker back on the stored level.
        m_reach->setCurrentIndex(m_reach->findData(m_rollouts->reach()));
    }
    m_pilot->setText(m_rollouts->pilotCount());

    m_voda->setVisible(m_rollouts->showsVoda());
    // These limits bound what the person can step to, not what can be shown, as showValue() widens
    // them for a loaded value outside.
    showValue(m_perAccount, m_rollouts->perAccount, 1, 100);
    showValue(m_server, m_rollouts->server, 1, 1000);
    m_perAccountLabel->setText(QStringLiteral("Per account \u00b7 ") +
                               QString::number(m_rollouts->perAccount));
    m_serverLabel->setText(QStringLiteral("Whole server \u00b7 ") +
                           QString::number(m_rollouts->server));
    m_save->setEnabled(m_rollouts->saveEnabled());
    m_now->setText(m_rollouts->now());
}
