/*
 * Shows the account's computers as last loaded, together with the loading, empty and problem
 * lines. Construction asks for no data; a load starts when the page is shown or Refresh is
 * clicked. When the load's outcome arrives the model emits changed(), and redraw() sets the lines
 * and rebuilds the rows. Opening a computer or the permissions is left to the callbacks.
 */
#include "app/computers/DevicesViewWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

DevicesViewWidget::DevicesViewWidget(std::shared_ptr<VudiAPI> api, Open open,
                                     std::function<void()> permissions, QWidget* parent)
    : QWidget(parent), m_view(new DevicesView(std::move(api), this)), m_open(std::move(open)),
      m_problem(new Problem), m_loading(RowLook::secondary(QStringLiteral("Loading\u2026"))),
      m_empty(RowLook::secondary(
          QStringLiteral("No computers yet. Run velquarin login on a computer to add it."), 1.0)),
      m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("devices"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_problem->setObjectName(QStringLiteral("devices-problem"));
    column->addWidget(m_problem);
    auto* refresh =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("devices-refresh"));
    connect(refresh, &QPushButton::clicked, m_view, &DevicesView::reload);
    column->addWidget(refresh, 0, Qt::AlignRight);
    column->addWidget(m_loading);
    m_empty->setObjectName(QStringLiteral("devices-empty"));
    column->addWidget(m_empty);
    column->addLayout(m_rows);
    auto* link = new QPushButton(QStringLiteral("Project permissions"));
    link->setObjectName(QStringLiteral("devices-permissions"));
    Look::makeBorderless(*link);
    // The callback is copied into the handler, since the parameter is gone once the constructor
    // returns.
    connect(link, &QPushButton::clicked, this, [permissions] { permissions(); });
    column->addWidget(link, 0, Qt::AlignLeft);
    column->addStretch(1);

    fillWith(this, scrolling(page));
    connect(m_view, &DevicesView::changed, this, &DevicesViewWidget::redraw);
    // Before the first load this shows the loading line and no rows.
    redraw();
}

void DevicesViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fresh each time the page comes to the top of its stack, not when the desktop shows the
    // window again.
    if (!event->spontaneous())
        m_view->reload();
}

void DevicesViewWidget::redraw()
{
    m_problem->setText(m_view->problem());
    // Visible until the first outcome, good or bad. A later reload doesn't bring it back, as the
    // model then has a list or a problem.
    m_loading->setVisible(m_view->loading());
    // A missing list and an empty one differ: the hint appears after a load that found no
    // computers, not while the first is running or when it failed.
    m_empty->setVisible(m_view->devices() && m_view->devices()->isEmpty());
    FormLook::clear(m_rows);
    // value_or() gives a list of its own that lives as long as the loop, and an empty one when
    // nothing has been loaded.
    for (const Record& computer : m_view->devices().value_or(QList<Record>())) {
        QBoxLayout* lines = nullptr;
        QPushButton* row = RowLook::rowButton(
            QStringLiteral("device-") + computer.text(QStringLiteral("id")), lines);
        auto* line = new QHBoxLayout;
        QLabel* name =
            FormLook::plain(computer.text(QStringLiteral("name"), QStringLiteral("Computer")));
        // The mouse passes through the labels to the row button below them.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name, 1);
        QLabel* state =
            RowLook::secondary(computer.flag(QStringLiteral("online")) ? QStringLiteral("Online")
                                                                       : QStringLiteral("Offline"),
                               1.0);
        state->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(state);
        lines->addLayout(line);
        // Hands over a copy of the whole record as it stood at this redraw, so the handler doesn't
        // depend on the model's list, which a reload replaces.
        connect(row, &QPushButton::clicked, this, [this, computer] { m_open(computer); });
        m_rows->addWidget(row);
    }
}
