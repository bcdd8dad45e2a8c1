#pragma once

#include <QColor>
#include <QLabel>

// A small status capsule: its text in the colour, on the colour at 0.18 opacity.
class Pill : public QLabel
{
    Q_OBJECT

public:
    Pill(const QString& text, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);

    static QColor orange();
    static QColor blue();
};
