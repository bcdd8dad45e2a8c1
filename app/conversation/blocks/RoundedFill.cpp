/*
 * Paints its whole rectangle as one antialiased rounded shape in the stored colour; setFill
 * replaces that colour and schedules a repaint, so the change shows at the next paint event.
 */
#include "app/conversation/blocks/RoundedFill.h"

#include <QPainter>
#include <QPainterPath>

RoundedFill::RoundedFill(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius)
{}

void RoundedFill::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

void RoundedFill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, m_fill);
}
