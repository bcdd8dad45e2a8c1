/*
 * Draws one chat of the sidebar as a title line above a line of details. setRow() puts new values
 * into the same labels, so a row can be refreshed without being rebuilt. setSelected() changes the
 * ground the colours are chosen for. The text and symbols follow the palette once their tone is
 * set, but the unread dot is a painted pixmap and is drawn again on each change of selection or
 * palette.
 */
#include "app/window/ChatRowWidget.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int dotSize = 7;

// Plain text keeps a status that looks like markup from being rendered as such.
QLabel* caption(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Look::scaled(parent->font(), 0.85));
    return label;
}

// Paints in logical units on a pixmap enlarged by the screen's ratio, so the dot stays sharp: at a
// ratio of 2 it has 14 by 14 pixels and still takes up 7 by 7.
QPixmap dot(const QColor& colour, qreal ratio)
{
    QPixmap drawn(QSize(dotSize, dotSize) * ratio);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, dotSize, dotSize));
    return drawn;
}

constexpr int padding = 4;
constexpr int between = 4;

} // namespace

ChatRowWidget::ChatRowWidget(QWidget* parent) : QWidget(parent)
{
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(padding, padding, padding, padding);
    lines->setSpacing(between);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    m_title = new ClampedLabel(2, false, this);
    m_title->setObjectName(QStringLiteral("chat-title"));
    m_title->setFont(Look::scaled(font(), 1.0, QFont::Medium));
    // The pin and the dot stand at the title's first line.
    const int line = m_title->fontMetrics().lineSpacing();
    m_pin = new QLabel(this);
    showSymbol(*m_pin, QStringLiteral("pin.fill"), 10);
    m_pin->setFixedHeight(line);
    first->addWidget(m_pin, 0, Qt::AlignTop);
    m_unread = new QLabel(this);
    // The label is as tall as one line of the title, so its centred dot sits at the middle of the
    // first line even if the title wraps.
    m_unread->setFixedSize(dotSize, line);
    m_unread->setAlignment(Qt::AlignCenter);
    m_unread->setAccessibleName(QStringLiteral("Unread"));
    first->addWidget(m_unread, 0, Qt::AlignTop);
    first->addWidget(m_title, 1);
    lines->addLayout(first);

    // The subtitle gives way to the status, which is always shown whole.
    auto* second = new QHBoxLayout;
    second->setSpacing(5);
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("chat-kind"));
    second->addWidget(m_kind);
    m_draft = caption(QStringLiteral("chat-draft"), this);
    m_draft->setText(QStringLiteral("Draft"));
    second->addWidget(m_draft);
    m_subtitle = new ClampedLabel(1, false, this);
    m_subtitle->setObjectName(QStringLiteral("chat-subtitle"));
    m_subtitle->setFont(m_draft->font());
    second->addWidget(m_subtitle, 1);
    m_status = caption(QStringLiteral("chat-status"), this);
    second->addWidget(m_status);
    lines->addLayout(second);
    lines->addStretch(1);
    // Called directly, because setSelected(false) would return early on a new row and leave the
    // labels without tones.
    recolour();
}

QSize ChatRowWidget::sizeHint() const
{
    // Every row is as tall as one with a title of two lines: a shorter title leaves the room
    // below its subtitle, which stays beside it.
    const int second = std::max({m_subtitle->fontMetrics().height(), m_status->sizeHint().height(),
                                 m_kind->sizeHint().height()});
    // With a title line of 20 and a second line of 16 this gives 8 + 40 + 4 + 16 = 68, whatever
    // the title's real length.
    const int height = 2 * padding + 2 * m_title->fontMetrics().lineSpacing() + between + second;
    return {QWidget::sizeHint().width(), height};
}

void ChatRowWidget::setRow(const ChatRow& row)
{
    m_pin->setVisible(row.pinned);
    m_unread->setVisible(row.unread);
    m_title->setText(row.title);
    // The symbol is made again only when its name changes; m_symbol starts empty, so the first
    // named symbol is always drawn.
    if (row.symbol != m_symbol) {
        m_symbol = row.symbol;
        showSymbol(*m_kind, row.symbol, 12);
    }
    m_draft->setVisible(row.draft);
    m_subtitle->setText(row.subtitle);
    m_status->setText(row.status);
    // Hiding the empty label also frees its spacing, so the subtitle gets the full width.
    m_status->setVisible(!row.status.isEmpty());
}

void ChatRowWidget::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    recolour();
}

void ChatRowWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The base class has handled the event by now, and only the dot still carries a colour from
    // the old palette.
    if (event->type() == QEvent::PaletteChange)
        drawDot();
}

void ChatRowWidget::recolour()
{
    // The lines follow the palette by themselves from now on.
    const Ground ground = m_selected ? Ground::selected : Ground::plain;
    setTone(*m_title, Tone::primary, ground);
    setTone(*m_subtitle, Tone::secondary, ground);
    setTone(*m_status, Tone::secondary, ground);
    setTone(*m_draft, Tone::warning, ground);
    // Their symbols take the tone as text does.
    setTone(*m_pin, Tone::primary, ground);
    setTone(*m_kind, Tone::secondary, ground);
    drawDot();
}

// Reads the current palette and screen ratio at the time of the call, so the pixmap holds good
// only until one of them or the selection changes.
void ChatRowWidget::drawDot()
{
    const Ground ground = m_selected ? Ground::selected : Ground::plain;
    m_unread->setPixmap(dot(toneColor(Tone::accent, *this, ground), devicePixelRatioF()));
}
