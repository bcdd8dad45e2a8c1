#pragma once

#include <QFrame>

// A frame on a faint rounded background, the backdrop of code blocks and tool output.
class RoundedPanel : public QFrame
{
    Q_OBJECT

public:
    RoundedPanel(int radius, qreal opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    qreal m_opacity;
};
