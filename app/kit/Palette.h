#pragma once

#include <QColor>
#include <QPalette>

namespace Palette {

// `base` with its text colour replaced.
QPalette tinted(QPalette base, const QColor& text);

} // namespace Palette
