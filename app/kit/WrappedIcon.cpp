/*
 * Passes size, name and emptiness queries on to the wrapped icon, and plain pixmap requests to
 * scaledPixmap.
 */
#include "app/kit/WrappedIcon.h"

QSize WrappedIcon::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return m_icon.actualSize(size, mode, state);
}

QPixmap WrappedIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // A subclass has to override scaledPixmap, since Qt's default calls pixmap again.
    return scaledPixmap(size, mode, state, 1.0);
}

QList<QSize> WrappedIcon::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return m_icon.availableSizes(mode, state);
}

QString WrappedIcon::iconName()
{
    return m_icon.name();
}

bool WrappedIcon::isNull()
{
    return m_icon.isNull();
}
