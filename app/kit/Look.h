#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPushButton;
class QWidget;

// The few visual habits the screens share: the indigo tint, secondary text, the prominent
// and the borderless button, and the monospaced font.
namespace Look {

// The tint behind prominent buttons, selections and the unread dot; for text in the tint, see
// Tone::accent.
QColor indigo();

// `base` scaled by `factor` (1.0 keeps the size).
QFont scaled(const QFont& base, qreal factor, QFont::Weight weight = QFont::Normal);
QFont monospace(const QFont& base, qreal factor = 1.0);

// Text that matters less (Tone::secondary), in whichever scheme the widget is shown.
void makeSecondary(QWidget& widget);
void makeProminent(QPushButton& button);
// Flat, with the pointing hand over it: a link's manner, in the button's own colours.
void makeFlat(QPushButton& button);
// A link: flat, without a border, in the accent tone.
void makeBorderless(QPushButton& button);
// Red text while enabled (Tone::failure), as for an action that cannot be taken back.
void makeDestructive(QPushButton& button);

} // namespace Look
