#include "app/kit/Palette.h"

namespace Palette {

QColor failure()
{
    return QColor(0xd7, 0x26, 0x1e);
}

QColor success()
{
    return QColor(0x1e, 0x8e, 0x3e);
}

QPalette tinted(QPalette base, const QColor& text)
{
    base.setColor(QPalette::WindowText, text);
    base.setColor(QPalette::Text, text);
    return base;
}

} // namespace Palette
