/*
 * Derives the block fonts from the application's font by adding or taking off points. Nothing is
 * cached, so a later call follows a changed application font, but a font already handed out does
 * not.
 */
#include "app/conversation/blocks/BlockFonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

QFont sized(qreal delta, bool bold = false)
{
    QFont font = QApplication::font();
    // The size never falls below 6 points: with an 8-point application font, caption2() would come
    // to 5 and gets 6.
    font.setPointSizeF(std::max<qreal>(6, font.pointSizeF() + delta));
    font.setBold(bold);
    return font;
}

} // namespace

namespace BlockFonts {

QFont headline()
{
    return sized(1, true);
}

QFont subheadline()
{
    return sized(-1, true);
}

QFont callout()
{
    return sized(-0.5);
}

QFont caption()
{
    return sized(-2);
}

QFont caption2()
{
    return sized(-3);
}

QFont title3()
{
    return sized(4, true);
}

QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The family comes from the system's fixed-width font, the size from callout(), so code
    // matches the text around it: 9.5 points for a 10-point application font.
    font.setPointSizeF(callout().pointSizeF());
    return font;
}

} // namespace BlockFonts
