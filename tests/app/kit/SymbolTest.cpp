#include "app/kit/Symbol.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace SymbolTestLocal {

bool drawsSomething(const QIcon& icon)
{
    const QImage image = icon.pixmap(24).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// A blank symbol is a missing theme icon or a missing image plugin for the theme's SVG files.
TEST(SymbolTest, EveryKnownSymbolDraws)
{
    ASSERT_FALSE(symbolNames().isEmpty());
    for (const QString& name : symbolNames()) {
        const QIcon icon = symbol(name);
        EXPECT_FALSE(icon.isNull()) << name.toStdString();
        EXPECT_TRUE(drawsSomething(icon)) << name.toStdString();
    }
}

TEST(SymbolTest, AnUnknownNameGivesAnEmptyIcon)
{
    EXPECT_TRUE(symbol(QStringLiteral("no.such.symbol")).isNull());
}

} // namespace SymbolTestLocal
