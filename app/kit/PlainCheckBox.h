#pragma once

#include <QCheckBox>

// A check box whose text may be server text: shown as written ("&" is no shortcut), cut with
// "…" to the box's width, and never widening its page.
class PlainCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit PlainCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn at the box's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
