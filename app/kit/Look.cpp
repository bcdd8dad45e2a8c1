/*
 * Sets fonts, colours and style sheets on the widgets handed in. Text colours go through
 * setTone(), while the prominent button writes its own into its style sheet.
 */
#include "app/kit/Look.h"
#include "app/kit/Tone.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

namespace Look {

QColor indigo()
{
    return QColor(0x58, 0x56, 0xd6);
}

QFont scaled(const QFont& base, qreal factor, QFont::Weight weight)
{
    QFont font = base;
    // Sizes are fractional: 10 points by 0.85 gives 8.5.
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

QFont monospace(const QFont& base, qreal factor)
{
    // Only the size comes from `base`; family and weight are those of the system's fixed-width
    // font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

void makeSecondary(QWidget& widget)
{
    setTone(widget, Tone::secondary);
}

void makeProminent(QPushButton& button)
{
    button.setDefault(true);
    button.setMinimumHeight(36);
    // The tint of indigo() written out again: 0x58, 0x56, 0xd6 is #5856d6 here and 88, 86, 214 in
    // the disabled rule, so a new tint must be changed in all these places.
    button.setStyleSheet(QStringLiteral(
        "QPushButton { background: #5856d6; color: white; border: none; border-radius: 7px;"
        " padding: 8px 18px; font-weight: 600; }"
        "QPushButton:hover { background: #4c4ac4; }"
        "QPushButton:pressed { background: #403eaa; }"
        "QPushButton:disabled { background: rgba(88, 86, 214, 0.35);"
        " color: rgba(255, 255, 255, 0.8); }"));
}

void makeDestructive(QPushButton& button)
{
    setTone(button, Tone::failure);
}

void makeFlat(QPushButton& button)
{
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
}

void makeBorderless(QPushButton& button)
{
    makeFlat(button);
    button.setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 4px 2px; text-align: left; }"
                       "QPushButton:hover { text-decoration: underline; }"));
    setTone(button, Tone::accent);
}

} // namespace Look
