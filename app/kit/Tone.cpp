#include "app/kit/Tone.h"

#include "app/kit/Contrast.h"
#include "app/kit/Look.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace {

// Where a widget keeps the tone it was given: the tone times two, plus one on a selected row.
const char* const toneProperty = "velquarin-tone";

// Steps from the tone's own colour to the primary text colour, tried in turn.
constexpr int steps = 20;

QColor primaryOf(const QPalette& palette, Ground ground)
{
    return palette.color(QPalette::Active, ground == Ground::selected ? QPalette::HighlightedText
                                                                      : QPalette::WindowText);
}

QColor hueOf(Tone tone, const QColor& primary, const QColor& ground)
{
    switch (tone) {
    case Tone::primary:
        return primary;
    case Tone::secondary: {
        QColor faded = primary;
        faded.setAlphaF(0.6f);
        return Contrast::over(faded, ground);
    }
    case Tone::accent:
        return Look::indigo();
    case Tone::failure:
        return QColor(0xd7, 0x26, 0x1e);
    case Tone::success:
        return QColor(0x1e, 0x8e, 0x3e);
    case Tone::warning:
        return QColor(0xff, 0x95, 0x00);
    }
    return primary;
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    const auto channel = [share](int a, int b) {
        return int(a + (b - a) * share + 0.5);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

bool readableOn(const QColor& color, const QList<QColor>& grounds)
{
    return std::all_of(grounds.begin(), grounds.end(), [&color](const QColor& ground) {
        return Contrast::ratio(color, ground) >= Contrast::readable;
    });
}

// How `role` shows at `widget`: a ground a style sheet made see-through (its palette carries
// the style sheet's background; "transparent" is no brush at all) laid over what shows beneath
// it.
QColor shownColor(QPalette::ColorRole role, const QWidget* widget)
{
    QList<QColor> layers;
    for (; widget; widget = widget->parentWidget()) {
        const QBrush& brush = widget->palette().brush(QPalette::Active, role);
        layers.append(brush.style() == Qt::NoBrush ? QColor(Qt::transparent) : brush.color());
        if (layers.last().alpha() == 255)
            break;
    }
    if (layers.isEmpty() || layers.last().alpha() != 255)
        layers.append(QApplication::palette().color(QPalette::Active, role));
    QColor shown = layers.takeLast();
    while (!layers.isEmpty())
        shown = Contrast::over(layers.takeLast(), shown);
    return shown;
}

// The palette a toned widget works its colour out from: that of the nearest widget above it
// whose text has no tone of its own, so a tone is never worked out from another tone.
QPalette inheritedPalette(const QWidget& widget)
{
    const QWidget* above = widget.parentWidget();
    while (above && above->property(toneProperty).isValid())
        above = above->parentWidget();
    if (!above)
        return QApplication::palette(&widget);
    QPalette palette = above->palette();
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        palette.setColor(QPalette::Active, role, shownColor(role, above));
    return palette;
}

void applyTone(QWidget& widget)
{
    const int stored = widget.property(toneProperty).toInt();
    const auto tone = Tone(stored / 2);
    const Ground ground = stored % 2 ? Ground::selected : Ground::plain;
    const QPalette source = inheritedPalette(widget);
    const QColor color = toneColor(tone, source, ground);
    QPalette palette = widget.palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
        palette.setColor(QPalette::Disabled, role, source.color(QPalette::Disabled, role));
    }
    // Setting the palette raises one more palette change here, which finds the colours in
    // place and stops.
    widget.setPalette(palette);
}

// Works a toned widget's colour out again whenever its palette changes, and after its style
// sheet has been applied again (which puts back the palette the widget had before). One keeper
// serves every toned widget.
class ToneKeeper : public QObject
{
public:
    static ToneKeeper& shared()
    {
        static ToneKeeper keeper;
        return keeper;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::PaletteChange || type == QEvent::StyleChange) &&
            watched->isWidgetType())
            applyTone(*static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

QList<QColor> groundColors(const QPalette& palette, Ground ground)
{
    if (ground == Ground::selected)
        return {palette.color(QPalette::Active, QPalette::Highlight)};
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // The faint tint of the text colour the kit's panels lay over the window, the deepest of
    // the shades its panels and fields use.
    QColor tint = primaryOf(palette, ground);
    tint.setAlphaF(0.12f);
    const QColor panel = Contrast::over(tint, window);
    return {window, palette.color(QPalette::Active, QPalette::Base),
            palette.color(QPalette::Active, QPalette::AlternateBase),
            palette.color(QPalette::Active, QPalette::Button), panel};
}

QColor toneColor(Tone tone, const QPalette& palette, Ground ground)
{
    const QColor primary = primaryOf(palette, ground);
    // The text colour itself, which every other tone steps towards: a symbol's on every paint.
    if (tone == Tone::primary)
        return primary;
    const QList<QColor> grounds = groundColors(palette, ground);
    const QColor hue = hueOf(tone, primary, grounds.first());
    for (int step = 0; step <= steps; ++step) {
        const QColor color = mixed(hue, primary, double(step) / steps);
        if (readableOn(color, grounds))
            return color;
    }
    // A desktop whose own text does not stand out keeps its own text.
    return primary;
}

QColor toneColor(Tone tone, const QWidget& widget, Ground ground)
{
    return toneColor(tone, inheritedPalette(widget), ground);
}

void setTone(QWidget& widget, Tone tone, Ground ground)
{
    widget.setProperty(toneProperty, int(tone) * 2 + (ground == Ground::selected ? 1 : 0));
    widget.installEventFilter(&ToneKeeper::shared());
    applyTone(widget);
}
