/*
 * Shows the server information as labelled rows below a warning that appears only for an external
 * background model. The constructor builds the page, draws it once and starts a load; the page's
 * dataChanged then leads to redraw, as it does after a press on Reload. The widget owns its
 * AdminSystem and keeps no copy of the values.
 */
#include "app/admin/AdminSystemWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminSystem.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "client/async/TaskSlot.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AdminSystemWidget::AdminSystemWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_system(new AdminSystem(request.api, request.account, this)),
      m_external(FormLook::orange(QStringLiteral("Background jobs use an external model, so chat "
                                                 "excerpts and memories can leave the LAN."))),
      m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("admin-system"));
    m_external->setObjectName(QStringLiteral("admin-system-external"));
    auto* reload =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Reload"));
    reload->setObjectName(QStringLiteral("admin-system-reload"));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(reload);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_system->page().activity()));
    column->addWidget(m_external);
    // The section has no title. Its rows sit in a nested layout, which is the only part redraw
    // clears.
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QString(), rows));
    rows->addLayout(m_rows);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addLayout(bar);
    whole->addWidget(scrolling(form), 1);

    // The model is the connection's context object and a child of this widget, so the lambda
    // cannot run once the model is gone.
    connect(reload, &QPushButton::clicked, m_system,
            [this] { runDetached(m_system->load(), QStringLiteral("The server information")); });
    connect(&m_system->page(), &AdminPage::dataChanged, this, &AdminSystemWidget::redraw);
    // Sets the warning's visibility from the model before anything has loaded; without this call
    // it would stay visible until the first dataChanged.
    redraw();
    runDetached(m_system->load(), QStringLiteral("The server information"));
}

// Reads both the warning and the rows from the model, so they match the same loaded record.
void AdminSystemWidget::redraw()
{
    m_external->setVisible(m_system->external());
    FormLook::clear(m_rows);
    for (const auto& [label, value] : m_system->rows())
        m_rows->addWidget(AdminLook::labeled(label, value));
}
