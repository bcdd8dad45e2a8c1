#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Tab and Shift+Tab through a list whose rows exist only near sight, in the rows' order: on from
// a control of a row to its next control, then to the next row's, making a row that is not made
// yet; past the last row on to what follows the list, before the first back to what precedes it.
// The controls of rows made late join the window's Tab chain within the list rather than at its
// end, and a marker after the rows takes Shift+Tab from what follows the list to its last row.
// A control of a row that gets the focus is brought into sight. Rows are made for the keyboard only
// where the rows made hold controls: a list of text alone never makes its rows for Tab.
class RowFocus : public QObject
{
    Q_OBJECT

public:
    struct Rows
    {
        std::function<int()> count;
        // The index of a row the list made, -1 for any other widget.
        std::function<int(const QWidget& row)> indexOf;
        // The row's widget while it is made, else null.
        std::function<QWidget*(int index)> made;
        // The row at the index, made now where it is not made yet and shown where it stands.
        std::function<QWidget*(int index)> make;
        // Scrolls the list until `control`, of a row, is in sight.
        std::function<void(QWidget& control)> reveal;
        // The row Tab from the list itself goes to; none for a list that passes the focus on.
        std::function<int()> entry;
    };

    // `list` holds the rows as children of `rowsParent` (itself or a widget inside it). A list
    // given an `entry` is a Tab stop of its own, which scrolls from the keyboard (a transcript);
    // any other takes the focus only to pass it on to its first row or, back, to what precedes it.
    RowFocus(QWidget& list, QWidget& rowsParent, Rows rows);

    // For the list's focusNextPrevChild(): whether the step was taken here.
    bool step(bool next);
    // For the list's focusInEvent() when it only passes the focus on.
    void passOn(bool next);
    // Gives the focus to the first control of the row at `index`, making it where it is not made;
    // whether it has one.
    bool focusRow(int index);
    // A row just made: its controls join the Tab chain inside the list.
    void joined(QWidget& row);
    // The index of the row holding `widget`, -1 when none does.
    int rowOf(const QWidget* widget) const;
    // The focus of a row that went, given to the row now at `index` (the last where fewer are
    // left), else on as Tab goes.
    void takeBack(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<QWidget*> controls(QWidget& row);
    // The controls of `row` that Tab stops at, in reading order.
    static QList<QWidget*> stops(QWidget& row);
    // To the first control (the last, back) of the rows from `from` on, else out of the list.
    void enter(int from, bool next);
    // Whether the rows made hold controls, and the keyboard needs the others made.
    bool rowsHoldStops() const;
    void leave(bool next);
    void link(QWidget& widget);
    // Qt tells assistive tools of the widget asked to take the focus once its FocusIn returns,
    // after the one it was handed on to there: they are told again where it is.
    void retellFocus();

    QWidget& m_list;
    QWidget& m_rowsParent;
    Rows m_rows;
    QWidget* m_end;
    // Where the focus was handed on to, told again once the event loop turns.
    QPointer<QWidget> m_handedTo;
    bool m_retelling = false;
};
