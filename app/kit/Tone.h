#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// What a piece of text says by its colour. Each tone is worked out from the palette the text is
// drawn with, so that it reads in the light and the dark scheme alike: it keeps its hue (grey,
// indigo, red, green, orange) only as far as it still stands out from the ground at the
// readable ratio (Contrast::readable).
enum class Tone
{
    primary,
    // Subtitles, captions, hints and placeholders: text that matters less.
    secondary,
    // Links and the indigo tint.
    accent,
    // Problems, and actions that cannot be taken back.
    failure,
    success,
    warning
};

// What the text stands on: the window's quiet surfaces (the window, fields and lists, buttons
// and the faint grey panels), or a selected row in the highlight colour.
enum class Ground
{
    plain,
    selected
};

// The colour of `tone` on `ground` in `palette`.
QColor toneColor(Tone tone, const QPalette& palette, Ground ground = Ground::plain);
// The colour of `tone` for text in `widget` now, worked out as setTone() does, for colours no
// palette role carries (see followPalette()).
QColor toneColor(Tone tone, const QWidget& widget, Ground ground = Ground::plain);
// The colours `tone` must stand out from on `ground`.
QList<QColor> groundColors(const QPalette& palette, Ground ground = Ground::plain);

// Draws the text of `widget` (and of what it holds) in `tone` from now on. The colour is worked
// out anew whenever the palette it inherits changes: the appearance switched, or the widget was
// put into a window after it was made. Calling it again changes the tone (a row selected or
// not); Tone::primary is the ordinary text colour. Disabled, the text takes the palette's
// disabled colour, whatever its tone.
void setTone(QWidget& widget, Tone tone, Ground ground = Ground::plain);
