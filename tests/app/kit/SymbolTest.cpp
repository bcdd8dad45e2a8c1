/*
 * Checks the icons that symbol() and showSymbol() make for every name in symbolNames(): each draws
 * something, and each takes its colour from the right palette. The tests judge rendered pixels,
 * turning a pixmap into an image and scanning it. Application and widgets are given opposite
 * schemes, so a symbol coloured from the wrong palette comes out in the wrong colour.
 */
#include "app/kit/Symbol.h"
#include "tests/app/kit/AppliedScheme.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <functional>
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
    // An empty list would let the loop below pass without drawing anything.
    ASSERT_FALSE(symbolNames().isEmpty());
    for (const QString& name : symbolNames()) {
        const QIcon icon = symbol(name);
        EXPECT_FALSE(icon.isNull()) << name.toStdString();
        EXPECT_TRUE(drawsSomething(icon)) << name.toStdString();
    }
}

// Whether every pixel the image draws (its faint edges aside) has `color`, whatever its opacity.
bool drawnIn(const QImage& image, const QColor& color)
{
    // Stays false for an image with no pixel of alpha 64 or more, so a blank symbol fails instead
    // of passing for want of a wrong pixel.
    bool drawn = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint pixels hold too little colour to judge: in a premultiplied image one stored
            // step at alpha 64 is worth about 255/64, or 4, levels, the tolerance allowed below.
            if (pixel.alpha() < 64)
                continue;
            drawn = true;
            if (std::abs(pixel.red() - color.red()) > 4 ||
                std::abs(pixel.green() - color.green()) > 4 ||
                std::abs(pixel.blue() - color.blue()) > 4)
                return false;
        }
    return drawn;
}

// Every symbol takes the text colour of the palette it is drawn with: the application's, a
// selected row's, that of the widget it was given, that of the label showing it, which follows
// the label's palette.
TEST(SymbolTest, EverySymbolIsDrawnInTheTextColourOfItsPalette)
{
    AppliedScheme applied;
    for (const Appearance::Scheme scheme : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
        applied.apply(scheme);
        const QPalette application = schemed(scheme);
        const QPalette other =
            schemed(scheme == Appearance::Scheme::dark ? Appearance::Scheme::light
                                                       : Appearance::Scheme::dark);
        QWidget owner;
        owner.setPalette(other);
        QLabel label;
        label.setPalette(other);
        const struct
        {
            const char* name;
            std::function<QImage(const QString&)> draw;
            QColor expected;
        } ways[] = {
            {"by the style", [](const QString& name) { return symbol(name).pixmap(16).toImage(); },
             application.color(QPalette::WindowText)},
            {"selected",
             [](const QString& name) { return symbol(name).pixmap(16, QIcon::Selected).toImage(); },
             application.color(QPalette::HighlightedText)},
            {"given its widget",
             [&owner](const QString& name) { return symbol(name, owner).pixmap(16).toImage(); },
             other.color(QPalette::WindowText)},
            {"on a label",
             [&label](const QString& name) {
                 showSymbol(label, name, 16);
                 return label.pixmap().toImage();
             },
             other.color(QPalette::WindowText)},
            {"on a label whose palette changed since",
             [&label, &other, &application](const QString& name) {
                 // The one label serves all names and ways, so each draw starts from the opposite
                 // palette, and the symbol has to be recoloured by the change to the application's
                 // palette alone, with no second showSymbol().
                 label.setPalette(other);
                 showSymbol(label, name, 16);
                 label.setPalette(application);
                 // Taken before the palette is put back, which would recolour the label again.
                 const QImage shown = label.pixmap().toImage();
                 label.setPalette(other);
                 return shown;
             },
             application.color(QPalette::WindowText)},
        };
        for (const auto& way : ways)
            for (const QString& name : symbolNames())
                EXPECT_TRUE(drawnIn(way.draw(name), way.expected))
                    << schemeName(scheme) << ", " << way.name << ": " << name.toStdString();
    }
}

TEST(SymbolTest, AnUnknownNameGivesAnEmptyIcon)
{
    EXPECT_TRUE(symbol(QStringLiteral("no.such.symbol")).isNull());
}

} // namespace SymbolTestLocal
