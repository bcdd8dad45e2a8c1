/*
 * Draws the Tools sheet as a stack whose first page is the list of rows. A click on a row goes
 * through open(): a page row sets the page on ToolsView, whose pageChanged() leads to showPage()
 * and a page sheet, while a push row has its screen built and put on the stack by push(). The way
 * back is pop(), reached from the "Tools" button, from Escape or from the screen's own back
 * callback. The rows are rebuilt whenever ToolsView reports a change.
 */
#include "app/window/ToolsViewWidget.h"

#include "app/kit/AccountRefresh.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/PageHold.h"
#include "app/kit/PageTitle.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/AccountReader.h"
#include "app/workspace/Workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

// Members are initialised in the order the header declares them, so m_list has to stay declared
// before m_rows, whose layout is built on it. The list has no parent until the scroll area takes
// it over.
ToolsViewWidget::ToolsViewWidget(Workspace& workspace, const ScreenRegistry& screens,
                                 QWidget* parent)
    : QWidget(parent), m_workspace(workspace),
      m_tools(new ToolsView(workspace.chatList(), workspace.account(), screens, this)),
      m_stack(new QStackedWidget(this)), m_list(new QWidget), m_rows(new QVBoxLayout(m_list))
{
    setObjectName(QStringLiteral("tools"));
    setWindowTitle(QStringLiteral("Tools"));

    auto* title = new QLabel(QStringLiteral("Tools"));
    QFont heading = title->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    title->setFont(heading);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("tools-done"));
    connect(done, &QPushButton::clicked, this, [this] { leaveSheet(this); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(done);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows take the focus, not the area.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(m_list);
    auto* listPage = new QWidget;
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->addLayout(bar);
    listColumn->addWidget(scroll, 1);
    // The list page goes in first and is never removed. pop() and the Escape handling rely on this
    // when they read a count of 1 as "only the list is left".
    m_stack->addWidget(listPage);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);

    // Rows for administrators come and go with what the server says now.
    refreshesAccount(this, accountReader(workspace));
    connect(&workspace, &Workspace::accountChanged, m_tools,
            [this] { m_tools->setAccount(m_workspace.account()); });
    connect(m_tools, &ToolsView::changed, this, &ToolsViewWidget::rebuild);
    connect(m_tools, &ToolsView::pageChanged, this, &ToolsViewWidget::showPage);
    // changed() reports later changes only, so the first filling is done by hand.
    rebuild();
}

QWidget* ToolsViewWidget::current() const
{
    return m_stack->currentWidget();
}

void ToolsViewWidget::rebuild()
{
    // takeAt() hands over the layout item but not its widget, which is a child of m_list, so both
    // are deleted. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ToolsView::Section& section : m_tools->sections()) {
        auto* header = new QLabel(section.title, m_list);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        header->setContentsMargins(4, 12, 4, 4);
        m_rows->addWidget(header);
        for (const ToolsView::Row& row : section.rows)
            m_rows->addWidget(rowWidget(row));
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its rows
    // out.
    m_rows->addStretch(1);
}

QWidget* ToolsViewWidget::rowWidget(const ToolsView::Row& row)
{
    auto* button = new QPushButton(symbol(row.symbol), row.title, m_list);
    if (!row.identifier.isEmpty())
        button->setObjectName(row.identifier);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 10px;"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (row.globe) {
        auto* globe = new QLabel(button);
        globe->setObjectName(QStringLiteral("globe"));
        showSymbol(*globe, QStringLiteral("globe"), 12);
        // The button draws its own icon and text at the left; this layout only pushes the globe to
        // the right edge, 8 pixels in.
        auto* trailing = new QHBoxLayout(button);
        trailing->setContentsMargins(0, 0, 8, 0);
        trailing->addStretch(1);
        trailing->addWidget(globe);
    }
    // The row is captured by value, because the sections it comes from are a temporary list that
    // is gone once rebuild() returns.
    connect(button, &QPushButton::clicked, this, [this, row] { open(row); });
    return button;
}

void ToolsViewWidget::open(const ToolsView::Row& row)
{
    // The page comes first: a row with both a page and a screen opens the page sheet.
    if (row.page) {
        m_tools->setPage(row.page);
        return;
    }
    // The screen may keep these callbacks longer than this widget lives. The guarded pointer is
    // then null and both do nothing.
    const QPointer<ToolsViewWidget> self = this;
    const ToolsRequest request{m_workspace, m_tools->screens(),
                               [self] {
                                   if (self)
                                       self->pop();
                               },
                               [self] {
                                   if (self)
                                       closeSheet(self);
                               }};
    // A ToolsView::Row carries no screen, so the registered row is looked up again by name at the
    // click. An unknown name or an empty screen gives the placeholder.
    const ToolsRow* registered = m_tools->screens().find<ToolsRow>(row.name);
    QWidget* screen = registered && registered->screen ? registered->screen(request, nullptr)
                                                       : ScreenRegistry::placeholder(nullptr);
    push(screen, row.title);
}

// Wraps the screen in a page with its own bar; the page's layout makes the screen its child, so
// the two are deleted together. m_focused.leave() runs before the stack changes, and its
// counterpart comeBack() in pop() after the page is off.
void ToolsViewWidget::push(QWidget* screen, const QString& title)
{
    auto* page = new QWidget;
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("tools-back"));
    back->setText(QStringLiteral("Tools"));
    back->setIcon(symbol(QStringLiteral("chevron.left")));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (!PageHold::holds(current()))
            pop();
    });
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addStretch(1);
    bar->addWidget(heading);
    bar->addStretch(1);
    auto* column = new QVBoxLayout(page);
    column->addLayout(bar);
    column->addWidget(screen, 1);
    m_focused.leave();
    m_stack->addWidget(page);
    // Adding to a stack that already has a page does not switch to the new one, so it is made
    // current explicitly.
    m_stack->setCurrentWidget(page);
    PageTitle::set(*page, title);
}

bool ToolsViewWidget::event(QEvent* event)
{
    // Escape on a pushed page goes back to the list, as "Tools" does.
    if (event->type() == NavigationStack::escapeEvent()) {
        // With only the list showing there is nothing to go back to, and the key is reported as
        // not handled here.
        if (m_stack->count() <= 1)
            return false;
        // Accepted even when the page is held: Escape then does nothing at all, rather than being
        // passed on.
        event->accept();
        if (!PageHold::holds(current()))
            pop();
        return true;
    }
    if (event->type() != PageHold::changedEvent())
        return QWidget::event(event);
    // "Tools" waits, as a stack's "Back" does, while the page it would leave is held.
    for (auto* back : findChildren<QToolButton*>(QStringLiteral("tools-back")))
        back->setEnabled(!PageHold::holds(back->parentWidget()));
    return true;
}

void ToolsViewWidget::pop()
{
    if (m_stack->count() <= 1)
        return;
    QWidget* top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    // removeWidget() takes the page off the stack without deleting it. The deletion waits for the
    // event loop because pop() can run from a click on this page's own button or from its screen's
    // callback, which must return first.
    top->deleteLater();
    PageTitle::changed(*m_stack);
    m_focused.comeBack(*this);
}

void ToolsViewWidget::showPage()
{
    // pageChanged() also comes when the page is cleared, and then there is nothing to present.
    if (!m_tools->page())
        return;
    // The page sheet's finish does nothing: a record it hands back is not used here.
    SheetHost* host = PageSheetWidget::present(
        m_workspace, m_tools->screens(), *m_tools->page(), [](std::optional<Record>) {}, window());
    // Clearing the page as the sheet closes lets the same row open it again, since setPage()
    // ignores an equal page. With m_tools as the context, the connection ends with it and the
    // captured pointer is not used afterwards.
    connect(host, &QDialog::finished, m_tools, [tools = m_tools] { tools->setPage(std::nullopt); });
}
