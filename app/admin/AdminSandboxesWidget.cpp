/*
 * Draws one AdminSandboxes object as a page and passes what the person does back to it. The
 * constructor builds the fixed parts once; redraw fills in the limit, the sandbox rows and the
 * node rows again whenever the model emits changed. Edits go the other way: the spin box hands its
 * value to setLimit at once, while saving, reloading and stopping run as detached tasks. A stop
 * goes from a row's button or menu through askStop and its box before the model's stop runs.
 */
#include "app/admin/AdminSandboxesWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminSandboxes.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/Confirmation.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "client/async/TaskSlot.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Handed to runDetached with every task this page starts, so they all go by the same name.
QString what()
{
    return QStringLiteral("The sandboxes page");
}

} // namespace

// m_nodesSection and m_nodes start out null and are set in the body. The first redraw uses both
// without a check, so it has to come after the layout is built.
AdminSandboxesWidget::AdminSandboxesWidget(const AdminRequest& request, QWidget* parent)
    : QWidget(parent), m_sandboxes(new AdminSandboxes(request.api, request.account, this)),
      m_limit(new QSpinBox), m_limitLabel(FormLook::plain(QString())),
      m_save(new QPushButton(QStringLiteral("Save limit"))), m_footer(FormLook::caption(QString())),
      m_rows(new QVBoxLayout), m_nodesSection(nullptr), m_nodes(nullptr)
{
    setObjectName(QStringLiteral("admin-sandboxes"));
    m_limit->setObjectName(QStringLiteral("admin-sandbox-limit"));
    m_save->setObjectName(QStringLiteral("admin-sandbox-save"));
    m_footer->setObjectName(QStringLiteral("admin-sandbox-footer"));
    auto* reload =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Reload"));
    reload->setObjectName(QStringLiteral("admin-sandboxes-reload"));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(reload);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new ActivityRows(m_sandboxes->page().activity()));
    // Each call to section points rows at the new section's layout, so what is added next lands in
    // the section made last.
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Limit"), rows));
    auto* stepper = new QHBoxLayout;
    stepper->addWidget(m_limitLabel, 1);
    stepper->addWidget(m_limit);
    rows->addLayout(stepper);
    rows->addWidget(m_save);
    rows->addWidget(m_footer);
    column->addWidget(FormLook::section(QStringLiteral("Sandboxes"), rows));
    rows->addLayout(m_rows);
    QBoxLayout* nodes = nullptr;
    m_nodesSection = FormLook::section(QStringLiteral("Nodes"), nodes);
    // The node rows get a layout of their own inside the section, so clearing them in redraw
    // leaves the caption below in place.
    m_nodes = new QVBoxLayout;
    nodes->addLayout(m_nodes);
    nodes->addWidget(FormLook::caption(
        QStringLiteral("Draining, activating and moving chats between nodes open on the web.")));
    column->addWidget(m_nodesSection);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addLayout(bar);
    whole->addWidget(scrolling(form), 1);

    // valueChanged also fires when code sets the value, which is why redraw blocks the spin box's
    // signals.
    connect(m_limit, &QSpinBox::valueChanged, m_sandboxes, &AdminSandboxes::setLimit);
    connect(m_save, &QPushButton::clicked, m_sandboxes,
            [this] { runDetached(m_sandboxes->saveLimit(), what()); });
    connect(reload, &QPushButton::clicked, m_sandboxes,
            [this] { runDetached(m_sandboxes->reload(), what()); });
    connect(m_sandboxes, &AdminSandboxes::changed, this, &AdminSandboxesWidget::redraw);
    // Draws the model as it stands before the load is started, so the page is filled in without
    // waiting for the server.
    redraw();
    runDetached(m_sandboxes->reload(), what());
}

void AdminSandboxesWidget::redraw()
{
    {
        // Without this, setRange or setValue would send the value back through setLimit as if the
        // person had typed it. The inner braces end the block before the rest is drawn.
        const QSignalBlocker quiet(m_limit);
        // A value loaded from the server shows as it is, never clamped.
        const int limit = m_sandboxes->limit();
        // The range must be set before the value, since a spin box clamps to the range it has. If
        // highest were 20 and the server held 50, the range would reach 50 and the box would show
        // 50.
        m_limit->setRange(std::min(AdminSandboxes::lowest, limit),
                          std::max(AdminSandboxes::highest, limit));
        m_limit->setValue(limit);
    }
    m_limitLabel->setText(m_sandboxes->limitLabel());
    m_save->setEnabled(m_sandboxes->saveEnabled());
    m_footer->setText(m_sandboxes->footer());

    // The rows are rebuilt from nothing each time, so no row widget may be kept across a redraw.
    FormLook::clear(m_rows);
    const QList<Record> running = m_sandboxes->sandboxes();
    if (running.isEmpty()) {
        QLabel* none = FormLook::secondary(QStringLiteral("No sandboxes running."));
        none->setObjectName(QStringLiteral("admin-sandboxes-none"));
        m_rows->addWidget(none);
    }
    for (const Record& sandbox : running)
        m_rows->addWidget(sandboxRow(sandbox));

    FormLook::clear(m_nodes);
    m_nodesSection->setVisible(m_sandboxes->showsNodes());
    for (const Record& node : m_sandboxes->nodes())
        m_nodes->addWidget(
            AdminLook::labeled(AdminSandboxes::nodeLabel(node), AdminSandboxes::nodeValue(node)));
}

// Builds one row, named after the chat's id so that its button and the row can be found by object
// name.
QWidget* AdminSandboxesWidget::sandboxRow(const Record& sandbox)
{
    const QString chat = sandbox.text(QStringLiteral("chatId"));
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("admin-sandbox-") + chat);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(FormLook::plain(AdminSandboxes::title(sandbox)));
    text->addWidget(FormLook::caption(AdminSandboxes::detail(sandbox)));
    line->addLayout(text, 1);
    auto* stop = new QPushButton(QStringLiteral("Stop"));
    stop->setObjectName(QStringLiteral("admin-sandbox-stop-") + chat);
    // The record is captured by value, because the list it came from is local to redraw and gone
    // by the time of the click.
    connect(stop, &QPushButton::clicked, this, [this, sandbox] { askStop(sandbox); });
    line->addWidget(stop);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, sandbox](QPoint at) {
        QMenu menu;
        QAction* stopping = menu.addAction(QStringLiteral("Stop sandbox"));
        // The requested position is in the row's own coordinates and exec wants screen
        // coordinates. Closing the menu without a choice returns null, which never equals the
        // action.
        if (menu.exec(row->mapToGlobal(at)) == stopping)
            askStop(sandbox);
    });
    return row;
}

// Tells the model what is being asked about, then shows the box. The handlers hold their own copy
// of the record, since open returns at once and this call is over before the person answers.
void AdminSandboxesWidget::askStop(const Record& sandbox)
{
    m_sandboxes->askStop(sandbox);
    const Confirmation asked =
        confirmation(QStringLiteral("admin-sandbox-confirm"), QStringLiteral("Stop this sandbox?"),
                     QStringLiteral("Its workspace is kept; it starts again when the chat runs."),
                     QStringLiteral("Stop"), QStringLiteral("admin-sandbox-confirmed"), this);
    // The box closes before its button's own click arrives here: the sandbox is taken now.
    connect(asked.action, &QPushButton::clicked, m_sandboxes,
            [this, sandbox] { runDetached(m_sandboxes->stop(sandbox), what()); });
    // finished comes however the box is closed, on confirming too, so the model's question is
    // withdrawn in both cases.
    connect(asked.box, &QMessageBox::finished, m_sandboxes, [this] { m_sandboxes->cancelStop(); });
    asked.box->open();
}
