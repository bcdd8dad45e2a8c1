#include "app/conversation/posts/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(int radius, qreal opacity, QWidget* parent)
    : QFrame(parent), m_radius(radius), m_opacity(opacity)
{}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tint of the text colour reads as a faint backdrop in light and dark schemes alike.
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.12 * m_opacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, tint);
}
