#pragma once

#include <QComboBox>

// A drop-down whose choices may be server text. Short choices show whole; a long one is cut with
// "…" and never widens the page, and the list it opens is as wide as the longest choice.
class Picker : public QComboBox
{
    Q_OBJECT

public:
    explicit Picker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
