/*
 * Measures whether text can be read in the light and the dark scheme. It first pins
 * Contrast::ratio to known values, since the other tests rest on it, then uses leastRatio to hold
 * each tone to Contrast::readable on its worst surface, and finally does the same for real widgets
 * while the application's scheme is switched. Two demands pull against each other: a tone must
 * contrast enough to be read, yet differ from ordinary text.
 */
#include "app/kit/ApplicationPalette.h"
#include "app/kit/Contrast.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/Tone.h"
#include "app/shell/SchemePalette.h"
#include "tests/app/kit/AppliedScheme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ToneContrastTestLocal {

namespace {

// The least ratio `color` keeps over the quiet surfaces of `palette`.
double leastRatio(const QColor& color, const QPalette& palette)
{
    // 21 is the highest ratio there is, black on white, so the first surface measured replaces or
    // equals it.
    double least = 21;
    for (const QColor& ground : groundColors(palette))
        least = std::min(least, Contrast::ratio(color, ground));
    return least;
}

} // namespace

TEST(ToneContrastTest, TheRatioIsTheGuidelinesOne)
{
    const struct
    {
        QColor text;
        QColor ground;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x58, 0x56, 0xd6), QColor(0xf5, 0xf5, 0xf7), 5.18},
        // Half-transparent black over white shows as mid grey.
        {QColor(0, 0, 0, 128), Qt::white, 4.0},
    };
    // The last row by numbers: alpha 128 over white leaves a grey near 127, whose relative
    // luminance is about 0.212, and (1 + 0.05) / (0.212 + 0.05) gives 4.0.
    for (const auto& row : cases) {
        EXPECT_NEAR(Contrast::ratio(row.text, row.ground), row.ratio, 0.01)
            << row.text.name(QColor::HexArgb).toStdString();
        // The ratio of two opaque colours is the same either way round. The translucent row has no
        // such mirror, as its text is blended over the ground, so here it compares white with
        // itself and expects 1.0.
        EXPECT_NEAR(Contrast::ratio(row.ground, row.text.alpha() == 255 ? row.text : row.ground),
                    row.text.alpha() == 255 ? row.ratio : 1.0, 0.01);
    }
}

TEST(ToneContrastTest, EveryToneReadsOnEveryGroundOfBothSchemesAndKeepsItsHue)
{
    const struct
    {
        Tone tone;
        const char* name;
        // The hue it keeps, in degrees; none for the greys.
        int hue;
    } tones[] = {{Tone::primary, "primary", -1},  {Tone::secondary, "secondary", -1},
                 {Tone::accent, "accent", 241},   {Tone::failure, "failure", 3},
                 {Tone::success, "success", 137}, {Tone::warning, "warning", 35}};
    for (const Appearance::Scheme scheme : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
        const QPalette palette = schemed(scheme);
        const QColor primary = palette.color(QPalette::WindowText);
        for (const auto& row : tones) {
            SCOPED_TRACE(std::string(schemeName(scheme)) + " " + row.name);
            const QColor color = toneColor(row.tone, palette);
            EXPECT_GE(leastRatio(color, palette), Contrast::readable) << color.name().toStdString();
            if (row.tone != Tone::primary) {
                // Still told apart from ordinary text.
                EXPECT_NE(color, primary);
                // Being different is not enough: a tone has to stand out less than ordinary text,
                // each measured on the surface where it does worst.
                EXPECT_LT(leastRatio(color, palette), leastRatio(primary, palette));
            }
            if (row.hue >= 0) {
                // Hue is a circle, so the shorter way round counts: for failure at 3, a hue of 355
                // is 352 apart one way and 360 - 352 = 8 the other, which is within 20.
                const int off = std::abs(color.hslHue() - row.hue) % 360;
                EXPECT_LE(std::min(off, 360 - off), 20) << color.name().toStdString();
            }
        }
        for (const Tone tone : {Tone::primary, Tone::secondary}) {
            // A selected row is filled with Highlight, not with a quiet surface, so the tone is
            // asked for with Ground::selected and measured against that colour alone.
            const QColor color = toneColor(tone, palette, Ground::selected);
            EXPECT_GE(Contrast::ratio(color, palette.color(QPalette::Highlight)),
                      Contrast::readable)
                << schemeName(scheme) << " on a selected row";
        }
        // What the palette itself draws: placeholders in fields, links, selected text.
        EXPECT_GE(Contrast::ratio(palette.color(QPalette::PlaceholderText),
                                  palette.color(QPalette::Base)),
                  Contrast::readable)
            << schemeName(scheme);
        // A link is held to the worst of the quiet surfaces, while placeholder and selected text
        // are measured on the one colour each is drawn over.
        EXPECT_GE(leastRatio(palette.color(QPalette::Link), palette), Contrast::readable)
            << schemeName(scheme);
        EXPECT_GE(Contrast::ratio(palette.color(QPalette::HighlightedText),
                                  palette.color(QPalette::Highlight)),
                  Contrast::readable)
            << schemeName(scheme);
    }
}

// Widgets made as the screens make them, some before they are put into the window, read right
// in whichever scheme is in force, however often it is switched.
TEST(ToneContrastTest, TextMadeInOneSchemeReadsAfterEverySwitch)
{
    AppliedScheme applied;
    for (const Appearance::Scheme first : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
        // Set before the widgets are made, so that a colour fixed at creation belongs to `first`
        // and can be caught once the other scheme is applied.
        applied.apply(first);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // Made without a parent, like the widgets below; adding them to the column later makes
        // them children of the window, which deletes them at the end of each round.
        auto* problem = new Problem;
        problem->setText(u"The server refused the change."_s);
        auto* link = new QPushButton(u"Forgot password?"_s);
        Look::makeBorderless(*link);
        auto* destructive = new QPushButton(u"Delete key"_s);
        Look::makeDestructive(*destructive);
        auto* disabled = new QPushButton(u"Revoke"_s);
        Look::makeDestructive(*disabled);
        disabled->setEnabled(false);
        // Laid out by a style sheet, as row buttons are.
        auto* row = new QPushButton(u"Settings"_s);
        row->setFlat(true);
        row->setStyleSheet(u"text-align: left; padding: 6px 10px;"_s);
        auto* field = new QLineEdit;
        field->setPlaceholderText(u"Email"_s);
        // A scrolling panel a style sheet makes see-through: what shows is the window behind it.
        auto* clear = new QScrollArea;
        clear->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        clear->setWidgetResizable(true);
        auto* lines = new QWidget;
        lines->setObjectName(u"lines"_s);
        lines->setStyleSheet(u"#lines { background: transparent; }"_s);
        QLabel* onClear = FormLook::red(u"Failed"_s);
        (new QVBoxLayout(lines))->addWidget(onClear);
        clear->setWidget(lines);
        const struct
        {
            const char* name;
            QWidget* widget;
            QPalette::ColorRole role;
            // Toned: told apart from ordinary text.
            bool toned;
        } shown[] = {
            {"secondary", FormLook::secondary(u"Loading…"_s), QPalette::WindowText, true},
            {"caption", FormLook::caption(u"2 online"_s), QPalette::WindowText, true},
            {"row secondary", RowLook::secondary(u"Idle"_s), QPalette::WindowText, true},
            {"warning", FormLook::orange(u"Changed elsewhere"_s), QPalette::WindowText, true},
            {"red", FormLook::red(u"Failed"_s), QPalette::WindowText, true},
            {"red on a see-through panel", onClear, QPalette::WindowText, true},
            {"problem", problem, QPalette::WindowText, true},
            {"link", link, QPalette::ButtonText, true},
            {"destructive", destructive, QPalette::ButtonText, true},
            {"row button", row, QPalette::ButtonText, false},
            {"placeholder", field, QPalette::PlaceholderText, true}};
        // The label on the see-through panel already has its place inside the scroll area, so the
        // area is added in its stead; adding the label itself would move it out of the panel.
        for (const auto& item : shown)
            column->addWidget(item.widget == onClear ? clear : item.widget);
        column->addWidget(disabled);
        window.show();

        const Appearance::Scheme other = first == Appearance::Scheme::light
                                             ? Appearance::Scheme::dark
                                             : Appearance::Scheme::light;
        // Back to `first` at the end: starting in light, the order is light, dark, light, so a
        // widget that adapts just once is caught.
        for (const Appearance::Scheme scheme : {first, other, first}) {
            applied.apply(scheme);
            // Lets queued palette and style changes reach the widgets before their colours are
            // read.
            QApplication::processEvents();
            const QPalette ground = window.palette();
            for (const auto& item : shown) {
                SCOPED_TRACE(std::string("made in ") + schemeName(first) + ", shown in " +
                             schemeName(scheme) + ": " + item.name);
                const QColor color = item.widget->palette().color(item.role);
                EXPECT_GE(leastRatio(color, ground), Contrast::readable)
                    << color.name().toStdString() << " on "
                    << ground.color(QPalette::Window).name().toStdString();
                // The plain row button is exempt: its text is ordinary text and may equal
                // WindowText.
                if (item.toned) {
                    EXPECT_NE(color, ground.color(QPalette::WindowText));
                }
            }
            // Disabled, a destructive action is drawn as any disabled one, not in red.
            EXPECT_EQ(disabled->palette().color(QPalette::ButtonText),
                      ground.color(QPalette::Disabled, QPalette::ButtonText))
                << schemeName(scheme);
        }
    }
}

} // namespace ToneContrastTestLocal
