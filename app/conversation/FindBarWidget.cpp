/*
 * Draws the find bar and ties it to the screen. Typing goes straight to the screen's query, while
 * the buttons and Return go through FindBar. Changes come back as signals: one redraws count and
 * buttons, one writes the query into the field, one moves the focus there.
 */
#include "app/conversation/FindBarWidget.h"

#include "app/conversation/ConversationView.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The buttons normally show an icon alone, so the label goes into the tool tip and the accessible
// name.
QToolButton* symbolButton(const QString& name, const QString& symbolName, const QString& label,
                          QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(symbol(symbolName));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setAutoRaise(true);
    // A theme without the icon still leaves the person something to press.
    if (button->icon().isNull())
        button->setText(label);
    return button;
}

} // namespace

FindBarWidget::FindBarWidget(ConversationView& screen, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_bar(screen)
{
    setObjectName(QStringLiteral("find-bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    auto* row = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("find-field"));
    m_field->setPlaceholderText(tr("Find in loaded messages"));
    m_field->setText(screen.query());
    row->addWidget(m_field, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("find-count"));
    m_count->setFont(Look::monospace(font(), 0.85));
    row->addWidget(m_count);
    m_previous = symbolButton(QStringLiteral("find-previous"), QStringLiteral("chevron.up"),
                              tr("Previous"), this);
    m_next =
        symbolButton(QStringLiteral("find-next"), QStringLiteral("chevron.down"), tr("Next"), this);
    m_close = symbolButton(QStringLiteral("find-close"), QStringLiteral("xmark.circle"),
                           tr("Close search"), this);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);
    layout->addLayout(row);
    m_earlier = new QPushButton(tr("Search earlier messages"), this);
    m_earlier->setObjectName(QStringLiteral("search-earlier"));
    m_earlier->setFont(Look::scaled(font(), 0.85));
    m_earlier->setFlat(true);
    layout->addWidget(m_earlier, 0, Qt::AlignLeft);

    // textEdited is emitted for the person's edits but not for setText(), so writing the query
    // back into the field below does not call setQuery() again.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_screen.setQuery(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_bar.next(); });
    connect(m_previous, &QToolButton::clicked, this, [this] { m_bar.previous(); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_bar.next(); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_bar.close(); });
    connect(m_earlier, &QPushButton::clicked, this, [this] { m_bar.searchEarlier(); });
    connect(&screen, &ConversationView::changed, this, &FindBarWidget::redraw);
    // While the person types, field and query already agree. Setting the same text again would
    // move the cursor to the end and drop the undo history, hence the comparison.
    connect(&screen, &ConversationView::queryChanged, this, [this] {
        if (m_field->text() != m_screen.query())
            m_field->setText(m_screen.query());
    });
    // The signal also comes when finding ends, and the field must not take the focus then.
    connect(&screen, &ConversationView::findingChanged, this, [this] {
        if (m_screen.finding())
            m_field->setFocus();
    });
    redraw();
}

// Leaves the field alone, so a redraw during typing cannot disturb it.
void FindBarWidget::redraw()
{
    const QString count = m_bar.count();
    m_count->setText(count);
    // Hidden only without a query: one that matches nothing still shows 0/0.
    m_count->setVisible(!count.isEmpty());
    m_previous->setEnabled(m_bar.canStep());
    m_next->setEnabled(m_bar.canStep());
    // Shown while there is older history to fetch, and disabled while a fetch runs.
    m_earlier->setVisible(m_bar.showsSearchEarlier());
    m_earlier->setEnabled(m_bar.searchEarlierEnabled());
}
