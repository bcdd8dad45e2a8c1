#include "app/thismac/Pill.h"

#include "app/kit/Look.h"

Pill::Pill(const QString& text, const QColor& color, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(Look::scaled(font(), 0.85, QFont::DemiBold));
    setColor(color);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setColor(const QColor& color)
{
    const int radius = (fontMetrics().height() + 4) / 2;
    QColor fill = color;
    fill.setAlphaF(0.18);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px;"
                                 " padding: 2px 8px; }")
                      .arg(color.name(QColor::HexArgb), fill.name(QColor::HexArgb))
                      .arg(radius));
}

QColor Pill::orange()
{
    return QColor(0xe0, 0x7b, 0x10);
}

QColor Pill::blue()
{
    return QColor(0x1f, 0x6f, 0xe5);
}
