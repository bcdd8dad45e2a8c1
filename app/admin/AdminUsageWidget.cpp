/*
 * Shows token use by model and by person under a row of buttons that choose the period. A click on
 * another period goes to setDays, which starts a load, and the page's dataChanged then refills
 * both lists. Unlike the segments, which are built once from AdminUsage::periods, the list rows
 * are made anew on each redraw.
 */
#include "app/admin/AdminUsageWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminUsage.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ButtonAccessible.h"
#include "app/kit/ScrollingPage.h"
#include "client/async/TaskSlot.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The one name given to runDetached for the first load and for a change of period.
QString what()
{
    return QStringLiteral("The usage page");
}

} // namespace

AdminUsageWidget::AdminUsageWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_usage(new AdminUsage(request.api, request.account, this)),
      m_models(new QVBoxLayout), m_people(new QVBoxLayout)
{
    setObjectName(QStringLiteral("admin-usage"));
    auto* period = new QWidget;
    period->setObjectName(QStringLiteral("admin-usage-period"));
    auto* segments = new QHBoxLayout(period);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the one before. The
    // group is a child of the period widget and goes with it.
    auto* group = new QButtonGroup(period);
    for (const AdminUsage::Period& choice : AdminUsage::periods()) {
        auto* segment = new QPushButton(choice.title);
        segment->setObjectName(QStringLiteral("admin-usage-days-") + QString::number(choice.days));
        segment->setCheckable(true);
        ButtonAccessible::expose(*segment, ButtonAccessible::Kind::choice);
        // Marks the model's starting period: with its default of 30, "30 days" is checked.
        // setChecked does not emit clicked, so this starts no load.
        segment->setChecked(choice.days == m_usage->days());
        group->addButton(segment);
        segments->addWidget(segment);
        // Only the day count is captured, by value, so the handler does not depend on the loop
        // variable.
        connect(segment, &QPushButton::clicked, m_usage, [this, days = choice.days] {
            // Clicking the checked segment still emits clicked; the comparison keeps that from
            // loading the same period again.
            if (days != m_usage->days())
                runDetached(m_usage->setDays(days), what());
        });
    }
    segments->addStretch(1);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_usage->page().activity()));
    column->addWidget(period);
    // Set anew by each section call, first for the models and then for the people.
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Models"), rows));
    rows->addLayout(m_models);
    column->addWidget(FormLook::section(QStringLiteral("People"), rows));
    rows->addLayout(m_people);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scrolling(form), 1);

    connect(&m_usage->page(), &AdminPage::dataChanged, this, &AdminUsageWidget::redraw);
    // The lists stay empty until dataChanged arrives, as nothing is drawn before it.
    runDetached(m_usage->load(), what());
}

void AdminUsageWidget::redraw()
{
    FormLook::clear(m_models);
    for (const auto& [label, value] : m_usage->models())
        m_models->addWidget(AdminLook::labeled(label, value));
    FormLook::clear(m_people);
    for (const auto& [label, value] : m_usage->people())
        m_people->addWidget(AdminLook::labeled(label, value));
}
