#pragma once

#include <QColor>
#include <QPalette>

// The two signal colours of the kit's lines: red for problems, green for success.
namespace Palette {

QColor failure();
QColor success();
// `base` with its text colour replaced.
QPalette tinted(QPalette base, const QColor& text);

} // namespace Palette
