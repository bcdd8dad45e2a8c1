/*
 * Fills a grid on a sheet inside a horizontal scroll area, with an optional caption below.
 * VisualBlock::table turns the record into strings, the constructor places them, and fit sets the
 * scroll area's height from the sheet. Since the need for a scroll bar depends on the width, fit
 * runs again at each resize.
 */
#include "app/conversation/blocks/TableBlockWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualBlock.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// With wrapping off, a long text widens its column, and so the sheet, instead of growing taller.
// The text can be selected with the mouse.
QLabel* cellLabel(const QString& text, const QFont& font, QWidget* parent)
{
    QLabel* label = plainLabel(text, font, parent);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TableBlockWidget::TableBlockWidget(const Record& block, QWidget* parent)
    : QWidget(parent), m_grid(nullptr), m_sheet(new QWidget), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("block-table"));
    const VisualBlock::Table table = VisualBlock::table(block);

    QWidget* sheet = m_sheet;
    m_grid = new QGridLayout(sheet);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(6);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont header = BlockFonts::caption();
    header.setBold(true);
    // Row 0 holds the header and row 1 the divider, so entry r of the rows goes to grid row r + 2.
    for (qsizetype c = 0; c < table.header.size(); ++c)
        m_grid->addWidget(cellLabel(table.header[c], header, sheet), 0, int(c));
    auto* divider = new QFrame(sheet);
    divider->setObjectName(QStringLiteral("table-divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    // Rows may be longer than the header, so the divider spans the longest of them all: a header
    // of 2 and a row of 4 give a span of 4. An empty table still gets a span of 1.
    qsizetype width = table.header.size();
    for (const QStringList& row : table.rows)
        width = std::max(width, row.size());
    m_grid->addWidget(divider, 1, 0, 1, int(std::max<qsizetype>(1, width)));
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        for (qsizetype c = 0; c < row.size(); ++c)
            m_grid->addWidget(cellLabel(row[c], BlockFonts::callout(), sheet), int(r) + 2, int(c));
    }

    QScrollArea* scroll = m_scroll;
    // The scroll area takes ownership of the sheet, which was made without a parent. The sheet's
    // layout must be set before this call for the sheet to show.
    scroll->setWidget(sheet);
    scroll->setWidgetResizable(true);
    // A Tab stop so that a wide table scrolls by the arrow keys.
    scroll->setAccessibleName(QStringLiteral("Table"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::NoRole);
    scroll->viewport()->setAutoFillBackground(false);
    // This must come after setWidget, which turns the sheet's background filling on.
    sheet->setAutoFillBackground(false);

    fit();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(scroll);
    const QString caption = block.text(QStringLiteral("caption"));
    if (!caption.isEmpty()) {
        QLabel* label = plainLabel(caption, BlockFonts::caption(), this);
        label->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(label);
    }
}

void TableBlockWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void TableBlockWidget::fit()
{
    // Tall enough for every row, and for the scroll bar when the rows are wider than the view.
    const QSize content = m_sheet->sizeHint();
    // The comparison is strict: content 400 wide in a view of 400 needs no bar, while 401 adds the
    // bar's height so that it does not cover the last row.
    const bool wide = content.width() > m_scroll->viewport()->width();
    m_scroll->setFixedHeight(content.height() +
                             (wide ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}
