#pragma once

#include "app/kit/Tone.h"

#include <QLabel>

// A small status capsule: its text in the tone, on the tone's colour at 0.18 opacity.
class Pill : public QLabel
{
    Q_OBJECT

public:
    Pill(const QString& text, Tone tone, QWidget* parent = nullptr);

    void setTone(Tone tone);

private:
    void paintFill();

    Tone m_tone;
};
