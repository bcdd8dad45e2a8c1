#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractScrollArea;
class RowFocus;

// A column of rows in a scrolling page of which only the rows in or near sight exist: a row is
// made as it scrolls near and goes once it is far out of sight, its height kept. A list of
// thousands thus opens and scrolls at the cost of a screenful. A short list makes all its rows.
// The heights of rows not yet made are guessed from the first made; as guesses become heights the
// rows in sight stay where they are, and a page scrolled to its end stays there. Tab and Shift+Tab
// go through the rows in their order, made or not, and a screen reader is told of every row.
class RowsInSight : public QWidget
{
    Q_OBJECT

public:
    using MakeRow = std::function<QWidget*(int index)>;

    // `spacing` between rows; the style's spacing of a layout when negative.
    explicit RowsInSight(int spacing = -1, QWidget* parent = nullptr);

    // Replaces the rows: `make` builds the row at an index, each time it comes near sight. The
    // first `unchanged` rows are as they were: those made stay, with their heights, and so does
    // what is in sight among them.
    void setRows(int count, MakeRow make, int unchanged = 0);
    int count() const { return int(m_heights.size()); }
    // The row's widget while it is made, else null.
    QWidget* made(int index) const;
    // The index of a row's widget, -1 for any other.
    int indexOf(const QWidget& row) const;
    // Where the row stands, or would stand, in the column.
    QRect rowRect(int index) const;
    // Gives the keyboard's focus to the row's first control, in sight, as a page closing gives
    // it back to the row it was opened from.
    bool focusRow(int index);
    // The row the keyboard's focus is in, -1 for none.
    int focusedRow() const;
    // Gives the focus of a row that went to the row now at `index` (the last where fewer are
    // left), or on past the list where it has none.
    void takeFocusBack(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The rows were replaced from `from` on.
    void rowsReplaced(int from);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Why the rows are placed again: the person scrolled, or heights or the width changed.
    enum class Cause
    {
        scrolled,
        resized,
    };

    void follow();
    void place(Cause cause);
    // The part of the column in sight of the scroll area, in the column's own coordinates.
    QRect sight() const;
    // Where each row starts, and last where the column ends.
    const std::vector<int>& tops() const;
    int guess() const;
    int total() const;
    int measure(QWidget& row) const;
    void setHeight(size_t index, int height);
    // Notes the row in sight at the top and how far below the top of the sight it starts.
    void noteAnchor(const std::vector<int>& tops, const QRect& seen);
    void keepAnchor();
    void make(int index);
    // The row made, placed and shown, for the keyboard to reach.
    QWidget* reach(int index);
    void reveal(QWidget& control);
    void drop(int index);

    MakeRow m_make;
    std::vector<int> m_heights;
    mutable std::vector<int> m_tops;
    mutable bool m_topsKnown = false;
    std::vector<QPointer<QWidget>> m_made;
    int m_spacing;
    int m_measuredWidth = -1;
    int m_guess = 0;
    int m_leastWidth = 0;
    int m_hintWidth = 0;
    QPointer<QAbstractScrollArea> m_area;
    int m_anchor = -1;
    int m_anchorOffset = 0;
    bool m_atEnd = false;
    // While rows are placed or replaced: nothing places them again meanwhile, and the column
    // holds the focus of a row that goes rather than handing it on.
    bool m_placing = false;
    RowFocus* m_focus;
};
