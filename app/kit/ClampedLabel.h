#pragma once

#include "app/kit/LastTwo.h"

#include <QFont>
#include <QLabel>
#include <QStringList>

// Plain text wrapped to its width, at words and, for a word longer than a line, anywhere, so that
// no text ever widens its page. With `maxLines` the text takes at most that many lines, the last
// one elided with "…" when the text goes on, and line breaks in it read as spaces; with
// `unlimited` every line is shown, line breaks kept, unless word wrap is turned off, which
// keeps the text to one elided line. With `fixedLines`, the label always takes the height of
// `maxLines` lines, so that rows of one kind have one height. The text is laid out in its own
// direction (a name in a right-to-left script reads from the right) and aligned as the page is,
// so that it stays beside what it labels.
class ClampedLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int unlimited = 0;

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
    int lineLimit() const;
    QString shownText() const;
    int heightOf(int lines) const;

    // What lines are laid out from: the text as set, the font and the line limit.
    struct Source
    {
        QString text;
        QFont font;
        int limit = -1;

        friend bool operator==(const Source&, const Source&) = default;
    };
    Source source() const;

    // The size hint's text width: the longest line up to sixty characters.
    struct Natural
    {
        Source from;
        int width = 0;
        // One paragraph that takes one line at that width.
        bool oneLine = false;
    };

    int m_maxLines;
    bool m_fixedLines;
    // The lines laid out at the last two widths, with what they were laid out from.
    mutable LastTwo<std::pair<Source, int>, QStringList> m_lines;
    mutable Natural m_natural;
};
