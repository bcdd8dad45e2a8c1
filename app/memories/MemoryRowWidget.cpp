/*
 * Builds the row of one memory and turns clicks and context menu choices into edit and forget
 * calls on the view. The row keeps its own copy of the record and is never updated in place: a
 * changed memory needs a new row. Both ways in, buttons and menu, hand the whole record to the
 * same two view methods.
 */
#include "app/memories/MemoryRowWidget.h"

#include "app/kit/Symbol.h"
#include "app/kit/Words.h"
#include "app/memories/MemoriesLook.h"
#include "app/memories/MemoriesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The icon has no text beside it, so the label serves as both tooltip and accessible name. The
// button comes back without a parent; the layout it's added to gives it one.
QToolButton* rowButton(const QString& symbolName, const QString& label, const QString& name)
{
    auto* button = new QToolButton;
    button->setIcon(symbol(symbolName));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setObjectName(name);
    button->setAutoRaise(true);
    return button;
}

} // namespace

MemoryRowWidget::MemoryRowWidget(MemoriesView& view, Record memory, QWidget* parent)
    : QWidget(parent), m_view(view), m_memory(std::move(memory))
{
    // The id goes into three object names so that a row and its buttons can be found: id 7 gives
    // memory-7, memory-forget-7 and memory-edit-7.
    const QString id = m_memory.text(QStringLiteral("id"));
    setObjectName(QStringLiteral("memory-") + id);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 2, 0, 2);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(MemoriesLook::plain(m_memory.text(QStringLiteral("content"))));
    if (m_memory.flag(QStringLiteral("unconfirmed")))
        column->addWidget(MemoriesLook::orangeCaption(
            QStringLiteral("Saved from an agent workspace. Edit it to confirm.")));
    column->addWidget(
        MemoriesLook::caption(Words::date(m_memory.text(QStringLiteral("updatedAt")))));
    // The stretch of 1 gives spare width to the text, which keeps the buttons at the far end.
    line->addLayout(column, 1);

    QToolButton* forget = rowButton(QStringLiteral("trash"), QStringLiteral("Forget"),
                                    QStringLiteral("memory-forget-") + id);
    QToolButton* edit = rowButton(QStringLiteral("pencil"), QStringLiteral("Edit"),
                                  QStringLiteral("memory-edit-") + id);
    line->addWidget(forget, 0, Qt::AlignTop);
    line->addWidget(edit, 0, Qt::AlignTop);
    connect(forget, &QToolButton::clicked, this, [this] { m_view.forget(m_memory); });
    connect(edit, &QToolButton::clicked, this, [this] { m_view.edit(m_memory); });

    // Qt emits customContextMenuRequested only under this policy.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MemoryRowWidget::showMenu);
}

void MemoryRowWidget::showMenu(const QPoint& at)
{
    // popup() returns at once, so the menu has to live on the heap; it deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions carry a copy of the record and a pointer to the view, with the view as their
    // context, so running one doesn't read anything from this row.
    const Record memory = m_memory;
    MemoriesView* view = &m_view;
    menu->addAction(symbol(QStringLiteral("pencil")), QStringLiteral("Edit"), view,
                    [view, memory] { view->edit(memory); });
    menu->addAction(symbol(QStringLiteral("trash")), QStringLiteral("Forget"), view,
                    [view, memory] { view->forget(memory); });
    // The request's position is in the row's coordinates, while popup() expects a global one.
    menu->popup(mapToGlobal(at));
}
