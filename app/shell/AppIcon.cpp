/*
 * Paints the same mark at several pixel sizes and collects them in one icon, so that Qt can choose
 * a fitting one instead of scaling a single picture.
 */
#include "app/shell/AppIcon.h"

#include "app/kit/Look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap tile(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents; without this the corners outside the rounded shape
    // could show anything.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Measures scale with the tile: at 256 the inset is 15.36, the square 225.28 wide and the
    // corner radius 56.32.
    const qreal inset = size * 0.06;
    shape.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.22,
                         size * 0.22);
    painter.fillPath(shape, Look::indigo());

    QPen pen(Qt::white, size * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const qreal s = size;
    painter.drawPolyline(
        QPolygonF{{s * 0.36, s * 0.33}, {s * 0.22, s * 0.5}, {s * 0.36, s * 0.67}});
    painter.drawPolyline(
        QPolygonF{{s * 0.64, s * 0.33}, {s * 0.78, s * 0.5}, {s * 0.64, s * 0.67}});
    painter.drawLine(QPointF(s * 0.55, s * 0.28), QPointF(s * 0.45, s * 0.72));
    return pixmap;
}

} // namespace

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addPixmap(tile(size));
    return icon;
}
