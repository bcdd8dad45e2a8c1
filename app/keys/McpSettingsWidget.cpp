/*
 * Draws the MCP connections page on a stack, with the list at the bottom and a connection's own
 * page pushed over it. McpSettings holds the data, and its changed signal makes redraw throw the
 * rows away and build them again. A click on a row goes to open and the add button to openAdd;
 * both hand the new screen a callback through which the list can be loaded again.
 */
#include "app/keys/McpSettingsWidget.h"

#include "app/keys/KeysLook.h"
#include "app/keys/McpConnectionViewWidget.h"
#include "app/keys/McpFormWidget.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/ButtonAccessible.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

McpSettingsWidget::McpSettingsWidget(KeysRequest context, QWidget* parent)
    : QWidget(parent), m_settings(new McpSettings(std::move(context), this)),
      m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("mcp-connections"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* add = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Add connection"));
    add->setObjectName(QStringLiteral("mcp-add"));
    connect(add, &QPushButton::clicked, this, &McpSettingsWidget::openAdd);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(add);
    column->addLayout(bar);
    column->addWidget(new ActivityRows(m_settings->activity()));
    QBoxLayout* list = nullptr;
    column->addWidget(KeysLook::section(QString(), list));
    // The rows get a layout of their own inside the section, so redraw can clear them and leave
    // the caption below in place.
    m_rows = new QVBoxLayout;
    list->addLayout(m_rows);
    list->addWidget(KeysLook::caption(QStringLiteral(
        "Use your tools with Pi or DeepSeek Harness. Private chats start with all of them on.")));
    column->addStretch(1);

    m_stack->addWidget(scrolling(page));
    fillWith(this, m_stack);

    connect(m_settings, &McpSettings::changed, this, &McpSettingsWidget::redraw);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_settings, &McpSettings::reload);
    // The first draw works on an empty list. reload comes after the connect above, so the changes
    // it brings reach redraw.
    redraw();
    m_settings->reload();
}

QWidget* McpSettingsWidget::current() const
{
    return m_stack->currentWidget();
}

void McpSettingsWidget::redraw()
{
    KeysLook::clear(m_rows);
    // showsEmpty() is false while a load runs, so the hint does not claim there are no connections
    // before the answer is in.
    if (m_settings->showsEmpty())
        m_rows->addWidget(KeysLook::secondary(
            QStringLiteral("No connections yet. Add an MCP server URL, then sign in or enter its "
                           "token. Each chat chooses which ones it uses.")));
    for (const Record& connection : m_settings->connections()) {
        auto* row = new QPushButton;
        // The id keeps the names of the rows apart: id "7" gives "mcp-7".
        row->setObjectName(QStringLiteral("mcp-") + connection.text(QStringLiteral("id")));
        row->setFlat(true);
        ButtonAccessible::expose(*row, ButtonAccessible::Kind::row);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(10, 4, 10, 4);
        lines->addWidget(KeysLook::plain(connection.text(QStringLiteral("name"))));
        const QString detail = McpSettings::detail(connection);
        lines->addWidget(McpSettings::warns(connection) ? KeysLook::orange(detail)
                                                        : KeysLook::caption(detail));
        // The labels lie over the button and would take the clicks meant for it. This has to come
        // after both are added, since findChildren sees only the children already there.
        for (QLabel* label : row->findChildren<QLabel*>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // inside it, so without this the two lines would be squeezed.
        row->setMinimumHeight(lines->sizeHint().height());
        // The record is captured by value, because the loop variable refers into a list that a
        // later load replaces.
        connect(row, &QPushButton::clicked, this, [this, connection] { open(connection); });
        m_rows->addWidget(row);
    }
}

void McpSettingsWidget::open(const Record& connection)
{
    // The callbacks below can be called after this page has gone, so they hold QPointers and do
    // nothing once their target is destroyed.
    const QPointer<McpSettings> settings = m_settings;
    const QPointer<QStackedWidget> stack = m_stack;
    auto* page = new McpConnectionViewWidget(
        m_settings->context(), connection,
        [settings]() -> QCoro::Task<void> {
            if (settings)
                co_await settings->load();
        },
        [stack] {
            if (stack)
                KeysLook::pop(stack);
        });
    KeysLook::push(m_stack, page, QStringLiteral("MCP connections"),
                   connection.text(QStringLiteral("name")));
}

void McpSettingsWidget::openAdd()
{
    const QPointer<McpSettings> settings = m_settings;
    // std::nullopt says that no existing record is being edited. After a save the note goes to
    // McpSettings::saved, which loads the list first and sets the note afterwards.
    auto* form = new McpFormWidget(m_settings->context(), std::nullopt,
                                   [settings](std::optional<QString> note) -> QCoro::Task<void> {
                                       if (settings)
                                           co_await settings->saved(note);
                                   });
    SheetHost::present(form, form->form().title(), this);
}
