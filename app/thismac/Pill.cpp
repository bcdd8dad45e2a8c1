#include "app/thismac/Pill.h"

#include "app/kit/Look.h"
#include "app/kit/PaletteFollower.h"

Pill::Pill(const QString& text, Tone tone, QWidget* parent) : QLabel(text, parent), m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    setFont(Look::scaled(font(), 0.85, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ::setTone(*this, tone);
    followPalette(*this, [this] { paintFill(); });
}

void Pill::setTone(Tone tone)
{
    m_tone = tone;
    ::setTone(*this, tone);
    paintFill();
}

void Pill::paintFill()
{
    const int radius = (fontMetrics().height() + 4) / 2;
    QColor fill = toneColor(m_tone, *this);
    fill.setAlphaF(0.18f);
    setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 2px 8px; }")
            .arg(fill.name(QColor::HexArgb))
            .arg(radius));
}
