/*
 * Draws a change as a framed patch: a header button with the file name and counts, over a body
 * holding the removed row and the added row. A click on the header flips the expanded flag through
 * setExpanded, and redraw brings the body, the chevron and the accessible description in line with
 * it. The body never scrolls up or down; fitLines gives it the full height of its rows, and runs
 * again when the view is resized or the sideways scroll range changes, since the horizontal bar
 * needs room of its own.
 */
#include "app/demo/PatchView.h"

#include "app/kit/Look.h"
#include "app/kit/PaletteFollower.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A faint wash of the line's colour behind it.
QString tint(const QColor& color)
{
    // The low alpha lets the frame's background show through, so the row is tinted and its text
    // stays readable.
    return QStringLiteral("rgba(%1, %2, %3, 0.09)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

} // namespace

PatchView::PatchView(VodaChange change, QWidget* parent)
    : QFrame(parent), m_change(std::move(change))
{
    setObjectName(QStringLiteral("patch"));
    // The selector names this frame alone; a bare rule would give the labels and rows inside it
    // the border and rounded corners too.
    setStyleSheet(QStringLiteral("#patch { background: rgba(127, 127, 127, 0.07);"
                                 " border: 1px solid rgba(127, 127, 127, 0.3);"
                                 " border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(this);
    // One pixel on each side keeps the children from painting over the frame's border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    const QFont mono = Look::monospace(font(), 0.95);
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("toggle-patch"));
    m_header->setAutoRaise(true);
    m_header->setMinimumHeight(44);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The header's content is a layout placed on the button itself, because a tool button alone
    // could not spread an icon, a file name and counts across its width.
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 12, 0);
    auto* icon = new QLabel(m_header);
    showSymbol(*icon, QStringLiteral("doc.plaintext"), 16);
    auto* file = new QLabel(m_change.file, m_header);
    file->setFont(Look::scaled(mono, 1.0, QFont::Medium));
    auto* counts = new QLabel(PatchView::counts(), m_header);
    counts->setFont(Look::scaled(mono, 1.0, QFont::Medium));
    Look::makeSecondary(*counts);
    m_chevron = new QLabel(m_header);
    // The labels cover the button, so they let mouse events through; otherwise a click on the file
    // name would not toggle the patch.
    for (QLabel* part : {icon, file, counts, m_chevron})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(file);
    row->addStretch(1);
    row->addWidget(counts);
    row->addWidget(m_chevron);
    layout->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* divider = new QFrame(m_body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(127, 127, 127, 0.3);"));
    body->addWidget(divider);
    auto* scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The height set in fitLines already shows both rows in full, so a vertical bar would only
    // take width from the code.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent, as the scroll area takes ownership in setWidget.
    auto* lines = new QWidget;
    lines->setObjectName(QStringLiteral("patch-lines"));
    lines->setStyleSheet(QStringLiteral("#patch-lines { background: transparent; }"));
    auto* stack = new QVBoxLayout(lines);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The removed row is marked with the minus sign U+2212, not the hyphen on the keyboard. The
    // helpers compare only with "+", so any other sign counts as removed.
    stack->addWidget(line(QStringLiteral("\u2212"), m_change.before, Tone::failure));
    stack->addWidget(line(QStringLiteral("+"), m_change.after, Tone::success));
    scroll->setWidget(lines);
    m_scroll = scroll;
    m_lines = lines;
    body->addWidget(scroll);
    layout->addWidget(m_body);

    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Whether a line is too wide is known only once the scroll area has been laid out, and the
    // change of range is what tells of it.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PatchView::fitLines);
    // Needs the scroll area and the rows to be set, so it comes after the whole body is built.
    fitLines();
    redraw();
}

void PatchView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitLines();
}

void PatchView::fitLines()
{
    // As high as the two rows, plus the sideways scroll bar when a line is wider than the view.
    const bool sideways = m_scroll->horizontalScrollBar()->maximum() > 0;
    // With rows 70 high and a bar 14 high, the area is 70 when the lines fit and 84 when one is
    // too wide. Without the extra height the bar would cover part of the added row.
    m_scroll->setFixedHeight(m_lines->sizeHint().height() +
                             (sideways ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

void PatchView::setExpanded(bool expanded)
{
    // An unchanged state returns early, so the symbol and the style are not set again for nothing.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    redraw();
}

QString PatchView::counts()
{
    return QStringLiteral("+1 \u22121");
}

QString PatchView::rowLabel(const QString& prefix, const QString& text)
{
    return (prefix == QLatin1String("+") ? QStringLiteral("Added ") : QStringLiteral("Removed ")) +
           text;
}

// Builds one row with its sign and its code. The prefix chooses the object name and the spoken
// label, while the tone chooses the colours, so the two have to be passed as a matching pair.
QWidget* PatchView::line(const QString& prefix, const QString& text, Tone tone)
{
    auto* row = new QWidget;
    row->setObjectName(prefix == QLatin1String("+") ? QStringLiteral("patch-added")
                                                    : QStringLiteral("patch-removed"));
    row->setAccessibleName(rowLabel(prefix, text));
    // Makes the plain widget paint the background that its style sheet gives it.
    row->setAttribute(Qt::WA_StyledBackground);
    // The style sheet is put together inside the callback, from the tone's colour at that moment,
    // so running it again gives the tint for the current palette. It reads the object name for its
    // selector, so the name has to be set first.
    followPalette(*row, [row, tone] {
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                               .arg(row->objectName(), tint(toneColor(tone, *row))));
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    const QFont mono = Look::monospace(font(), 0.95);
    auto* sign = new QLabel(prefix, row);
    sign->setFont(Look::scaled(mono, 1.0, QFont::Bold));
    setTone(*sign, tone);
    auto* code = new QLabel(text, row);
    code->setFont(mono);
    // Code may hold angle brackets, which an automatic text format could take for markup.
    code->setTextFormat(Qt::PlainText);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sign);
    layout->addWidget(code);
    layout->addStretch(1);
    return row;
}

void PatchView::redraw()
{
    // Hiding the body takes it out of the layout, so a collapsed patch needs only its header's
    // height.
    m_body->setVisible(m_expanded);
    m_header->setAccessibleDescription(m_expanded ? QStringLiteral("Expanded")
                                                  : QStringLiteral("Collapsed"));
    showSymbol(*m_chevron,
               m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 14);
    // The object name follows the state too, so the chevron shown can be told from outside.
    m_chevron->setObjectName(m_expanded ? QStringLiteral("chevron-up")
                                        : QStringLiteral("chevron-down"));
}
