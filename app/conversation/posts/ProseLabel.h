#pragma once

#include <QLabel>

// One run of a post's prose (see TextPieces): an inline-markdown label whose measures are kept
// until its text, font or style change. A wrapped rich-text label lays its whole text out again
// for every measure a layout asks of it, three times for its size hints alone, which in a long
// answer streaming in was most of each frame. Its height always comes from the width it is
// given: the hints are those of the width last measured.
class ProseLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ProseLabel(const QString& html, QWidget* parent = nullptr);

    void setHtml(const QString& html);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void forgetMeasures();
    // Keeps the label's document from laying its text out for each setting the label restores.
    void holdLayout();

    struct Measure
    {
        int width = -1;
        int height = 0;
    };
    // The last two widths asked for: the column's and the one before a resize.
    mutable Measure m_last;
    mutable Measure m_before;
};
