/*
 * Undoes the sRGB curve on each channel, weighs the channels into one luminance and compares two
 * luminances, after blending partly transparent text into its ground.
 */
#include "app/kit/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor over(const QColor& color, const QColor& ground)
{
    const QColor top = color.toRgb();
    const QColor bottom = ground.toRgb();
    const double alpha = top.alphaF();
    const auto mixed = [alpha](double a, double b) {
        return a * alpha + b * (1.0 - alpha);
    };
    return QColor::fromRgbF(float(mixed(top.redF(), bottom.redF())),
                            float(mixed(top.greenF(), bottom.greenF())),
                            float(mixed(top.blueF(), bottom.blueF())));
}

double ratio(const QColor& text, const QColor& ground)
{
    const double a = luminance(over(text, ground));
    const double b = luminance(ground);
    // The 0.05 on both sides keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21,
    // as does black on white.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace Contrast
