#include "app/kit/FadedWhenDisabled.h"

#include <QPainter>

FadedWhenDisabled::FadedWhenDisabled(QIcon icon) : m_icon(std::move(icon))
{}

void FadedWhenDisabled::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                              QIcon::State state)
{
    if (mode != QIcon::Disabled) {
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
        return;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * disabledOpacity);
    m_icon.paint(painter, rect, Qt::AlignCenter, QIcon::Normal, state);
    painter->restore();
}

QSize FadedWhenDisabled::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return m_icon.actualSize(size, mode, state);
}

QPixmap FadedWhenDisabled::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap FadedWhenDisabled::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                        qreal scale)
{
    // `size` counts device pixels.
    const QSize shown = size / scale;
    if (mode != QIcon::Disabled)
        return m_icon.pixmap(shown, scale, mode, state);
    const QPixmap normal = m_icon.pixmap(shown, scale, QIcon::Normal, state);
    QPixmap faded(normal.size());
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(disabledOpacity);
    painter.drawPixmap(0, 0, normal);
    return faded;
}

QList<QSize> FadedWhenDisabled::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return m_icon.availableSizes(mode, state);
}

QString FadedWhenDisabled::iconName()
{
    return m_icon.name();
}

bool FadedWhenDisabled::isNull()
{
    return m_icon.isNull();
}

QString FadedWhenDisabled::key() const
{
    return QStringLiteral("FadedWhenDisabled");
}

QIconEngine* FadedWhenDisabled::clone() const
{
    return new FadedWhenDisabled(m_icon);
}
