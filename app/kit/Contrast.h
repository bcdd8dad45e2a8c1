#pragma once

#include <QColor>

// How well text stands out from what it is drawn on, as the accessibility guidelines (WCAG 2)
// measure it: 1 for the same colour up to 21 for black on white; body text wants 4.5.
namespace Contrast {

// The least ratio readable text keeps.
constexpr double readable = 4.5;

// How light `color` looks, 0 for black to 1 for white.
double luminance(const QColor& color);
// `color` laid over `ground`, as it shows when `color` is partly transparent.
QColor over(const QColor& color, const QColor& ground);
// The ratio of `text` drawn on `ground`.
double ratio(const QColor& text, const QColor& ground);

} // namespace Contrast
