/*
 * Builds the hub's list from AdminView::rows() as the first entry of its own navigation stack and
 * opens a gated page on top when a row is clicked. The row's title travels with the click: it
 * selects the page in adminPage() and becomes the title of the stack entry.
 */
#include "app/admin/AdminViewWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminOnlyWidget.h"
#include "app/admin/AdminPages.h"
#include "app/admin/AdminView.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScrollingPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AdminViewWidget::AdminViewWidget(AdminRequest request, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_stack(new NavigationStack(this))
{
    setObjectName(QStringLiteral("admin"));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    QString shownSection;
    QBoxLayout* rows = nullptr;
    for (const AdminView::Row& row : AdminView::rows()) {
        // The remembered section starts empty, so the first row always makes a section and sets
        // rows before a button is added to it. The later rows of that section reuse the same
        // layout.
        if (row.section != shownSection) {
            shownSection = row.section;
            column->addWidget(FormLook::section(row.section, rows));
        }
        QPushButton* button =
            AdminLook::rowButton(row.identifier(), row.title, row.subtitle, row.symbol);
        connect(button, &QPushButton::clicked, this, [this, title = row.title] { open(title); });
        rows->addWidget(button);
    }
    column->addStretch(1);
    m_stack->push(scrolling(list), QStringLiteral("Administration"));
    // Both the function and the widget it returns may be absent; in either case the toolbar is
    // left as it is.
    if (QWidget* web = m_request.openOnWeb ? m_request.openOnWeb(m_stack->toolbar()) : nullptr)
        m_stack->toolbar()->layout()->addWidget(web);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(m_stack);
}

void AdminViewWidget::open(const QString& title)
{
    // The closing callback may run after the stack is destroyed, so it holds a guarded pointer and
    // checks it.
    const QPointer<NavigationStack> stack = m_stack;
    const AdminRequest request = m_request;
    // Each gate closes its own entry; the stack's top is that entry while it is shown.
    auto* gate = new AdminOnlyWidget(
        request.account, [request, stack, title] { return adminPage(title, request, *stack); },
        [stack] {
            if (stack)
                stack->back();
        });
    m_stack->push(gate, title);
}
