#pragma once

#include <QLabel>
#include <QStringList>

// Plain text in at most `maxLines` lines, the last one elided with "…" when the text goes on.
// Line breaks in the text read as spaces. With `fixedLines`, the label always takes the height of
// `maxLines` lines, so that rows of one kind have one height.
class ClampedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClampedLabel(int maxLines, bool fixedLines = false, QWidget* parent = nullptr);

    // The lines drawn at `width`.
    QStringList linesFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int heightOf(int lines) const;

    int m_maxLines;
    bool m_fixedLines;
};
