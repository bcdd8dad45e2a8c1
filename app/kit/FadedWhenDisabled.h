#pragma once

#include "app/kit/WrappedIcon.h"

// An icon drawn as it is, but faded while its control is disabled. The platform's own disabled
// look recolours the icon towards the application's window colour, which leaves a light symbol
// as bright as ever on a dark window; faded, it reads as disabled in any scheme.
class FadedWhenDisabled : public WrappedIcon
{
public:
    using WrappedIcon::WrappedIcon;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QString key() const override;
    QIconEngine* clone() const override;

    // How much of the icon shows while disabled.
    static constexpr qreal disabledOpacity = 0.35;
};
