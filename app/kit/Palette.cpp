/*
 * Sets both text roles in every colour group of a copy, leaving the caller's palette alone.
 */
#include "app/kit/Palette.h"

namespace Palette {

QPalette tinted(QPalette base, const QColor& text)
{
    base.setColor(QPalette::WindowText, text);
    base.setColor(QPalette::Text, text);
    return base;
}

} // namespace Palette
