#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QPushButton;
class QWidget;

// The few visual habits the screens share: the indigo tint, secondary text, the prominent
// and the borderless button, and the monospaced font.
namespace Look {

QColor indigo();
QColor red();
QColor green();
// Text that matters less, in the widget's own palette (light or dark).
QColor secondary(const QWidget& widget);

// `base` scaled by `factor` (1.0 keeps the size).
QFont scaled(const QFont& base, qreal factor, QFont::Weight weight = QFont::Normal);
QFont monospace(const QFont& base, qreal factor = 1.0);

void makeSecondary(QWidget& widget);
void makeProminent(QPushButton& button);
// Flat, with the pointing hand over it: a link's manner, in the button's own colours.
void makeFlat(QPushButton& button);
void makeBorderless(QPushButton& button);
// Red text while enabled, as for an action that cannot be taken back.
void makeDestructive(QPushButton& button);

} // namespace Look
