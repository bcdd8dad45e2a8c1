#pragma once

#include <QColor>
#include <QWidget>

// A widget drawn on a rounded rectangle of one colour; the colour's alpha is its opacity.
class RoundedFill : public QWidget
{
    Q_OBJECT

public:
    RoundedFill(QColor fill, qreal radius, QWidget* parent = nullptr);

    const QColor& fill() const { return m_fill; }
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
};
