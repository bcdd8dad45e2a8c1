/*
 * Fades a disabled icon by drawing the wrapped icon's normal look at reduced opacity, on a painter
 * or into a pixmap; other modes pass through.
 */
#include "app/kit/FadedWhenDisabled.h"

#include <QPainter>

void FadedWhenDisabled::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                              QIcon::State state)
{
    if (mode != QIcon::Disabled) {
        wrapped().paint(painter, rect, Qt::AlignCenter, mode, state);
        return;
    }
    painter->save();
    // Multiplied, so a painter already at 0.5 draws at 0.175.
    painter->setOpacity(painter->opacity() * disabledOpacity);
    wrapped().paint(painter, rect, Qt::AlignCenter, QIcon::Normal, state);
    painter->restore();
}

QPixmap FadedWhenDisabled::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                        qreal scale)
{
    // `size` counts device pixels.
    const QSize shown = size / scale;
    // A request for 32 by 32 at scale 2 asks the wrapped icon for 16 by 16.
    if (mode != QIcon::Disabled)
        return wrapped().pixmap(shown, scale, mode, state);
    const QPixmap normal = wrapped().pixmap(shown, scale, QIcon::Normal, state);
    QPixmap faded(normal.size());
    // Set before painting, so that `normal` fills the pixmap instead of a corner of it.
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    // A new pixmap's contents are undefined until filled.
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(disabledOpacity);
    painter.drawPixmap(0, 0, normal);
    return faded;
}

QString FadedWhenDisabled::key() const
{
    return QStringLiteral("FadedWhenDisabled");
}

QIconEngine* FadedWhenDisabled::clone() const
{
    return new FadedWhenDisabled(wrapped());
}
