/*
 * Lets a person change the text of one memory. The view object holds the text and the busy state;
 * each keystroke is handed to it, and its changed signal brings the widget back to redraw(), which
 * sets the field and buttons from the view's values. Cancel and Save go straight to the view, so
 * this widget decides nothing about saving.
 */
#include "app/memories/MemoryEditWidget.h"

#include "app/kit/ActivityRows.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/ShowText.h"
#include "app/memories/MemoriesLook.h"
#include "app/memories/MemoriesView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Children are created without a parent and get one when their layout takes them in. The view is
// held by reference and must outlive this widget.
MemoryEditWidget::MemoryEditWidget(MemoriesView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_form(new QWidget), m_text(new MultiLineField),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))),
      m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("memory-edit"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(new ActivityRows(view.activity()));
    form->addWidget(MemoriesLook::plain(QStringLiteral("Memory")));
    m_text->setObjectName(QStringLiteral("memory-edit-text"));
    m_text->setAccessibleName(QStringLiteral("Memory"));
    // Heights follow the font: with a line spacing of 16 the field is at least 3 * 16 + 12 = 60
    // and at most 12 * 16 + 12 = 204 pixels high.
    const int line = QFontMetrics(m_text->font()).lineSpacing();
    m_text->setMinimumHeight(3 * line + 12);
    m_text->setMaximumHeight(12 * line + 12);
    form->addWidget(m_text);
    form->addStretch(1);
    column->addWidget(m_form, 1);

    // The buttons stand outside m_form, so disabling the form doesn't reach them and redraw() has
    // to set each one itself.
    auto* buttons = new QHBoxLayout;
    m_cancel->setObjectName(QStringLiteral("memory-edit-cancel"));
    m_save->setObjectName(QStringLiteral("memory-edit-save"));
    m_save->setDefault(true);
    Look::makeProminent(*m_save);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this] { m_view.setText(m_text->toPlainText()); });
    connect(m_cancel, &QPushButton::clicked, &m_view, &MemoriesView::cancelEdit);
    connect(m_save, &QPushButton::clicked, &m_view, &MemoriesView::saveEdit);
    connect(&m_view, &MemoriesView::changed, this, &MemoryEditWidget::redraw);
    redraw();
    PageHold::of(this).follow(&m_view.activity());
}

void MemoryEditWidget::redraw()
{
    // The text field is locked through its parent m_form. Save follows canSave() alone, so a new
    // condition for saving belongs in the view.
    const bool busy = m_view.busy();
    m_form->setEnabled(!busy);
    showText(*m_text, m_view.text());
    m_cancel->setEnabled(!busy);
    m_save->setEnabled(m_view.canSave());
}
