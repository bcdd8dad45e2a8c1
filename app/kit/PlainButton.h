#pragma once

#include <QPushButton>

// A push button whose text may be server text (a file's name, an answer's words): shown as
// written ("&" is no shortcut), cut with "…" to the button's width, and never widening its page.
class PlainButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PlainButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn at the button's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
