#pragma once

#include "app/kit/SteadyScrollBar.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class RowFocus;

// A vertical list that builds only the rows near the visible part: every row is described
// by a key and a maker, and its widget exists only while it is (nearly) in view. Rows never
// built count with an estimated height until they are measured. Long transcripts stay cheap
// to update and to lay out. The list is a Tab stop of its own, which scrolls from the keyboard;
// Tab goes on to the rows in sight and then through the rows in their order, built or not, and a
// row the focus is in stays built however far it scrolls.
class TranscriptList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Row
    {
        QString key;
        // Builds the row's widget (parented to the list's viewport).
        std::function<QWidget*(QWidget* parent)> make;
        // Height to assume before the row is built.
        int estimate = 40;
        // Rebuild the built widget when this row replaces one with the same key.
        bool changed = false;
        // Brings the built widget of a changed row up to date in place instead; false when it
        // cannot, and the widget is built again.
        std::function<bool(QWidget* built)> update;
    };

    // What stays where it is on screen while the rows change: the first row in view, or the
    // end of the list.
    enum class Keep
    {
        FirstVisible,
        End
    };

    explicit TranscriptList(QWidget* parent = nullptr);
    ~TranscriptList() override;

    // Rows keep their built widgets and measured heights by key unless marked changed; a changed
    // row's widget is updated in place when it can be.
    void setRows(QList<Row> rows, Keep keep = Keep::FirstVisible);
    // Keeps the first `kept` rows as they are and replaces the others by `rest`, in time for
    // the rows replaced rather than the whole list.
    void replaceRows(int kept, QList<Row> rest, Keep keep = Keep::FirstVisible);
    const QList<Row>& rows() const { return m_rows; }
    // The row drawn on a tinted band; none for an empty key.
    void setHighlighted(const QString& key);

    void scrollToEnd();
    void centre(const QString& key);

    // The row's widget while it is built, else null.
    QWidget* built(const QString& key) const;
    int builtCount() const { return int(m_built.size()); }
    // The distance from the list's top to the top of the row, -1 for an unknown key.
    int rowTop(const QString& key) const;
    int contentHeight() const;

    static constexpr int spacing = 20;
    static constexpr int padding = 18;
    static constexpr int columnWidth = 780;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void relayout(Keep keep = Keep::FirstVisible);
    // Lays the rows out again on the next turn of the loop, once for whatever changed meanwhile.
    void queueRelayout();
    void keepFirstVisible();
    void keepEnd();
    void layoutOnce();
    // Drops the widgets and measured heights the last change made stale, from row `from` on.
    void settle(int from);
    // Row heights (with the spacing below each) are summed in a Fenwick tree, so a top is
    // found, and a height changed, without walking every row.
    void sumHeightsFrom(int from);
    void heightChanged(int index);
    int slot(int index) const;
    int sumBefore(int index) const;
    int top(int index) const { return padding + sumBefore(index); }
    int indexAt(int y) const;
    int measure(QWidget* widget) const;
    int rowWidth() const;
    void place();
    // Where the built row at `index` is drawn in the viewport.
    QRect placed(int index, const QString& key) const;
    // Builds the row's widget where it is not built; whether it was built now.
    bool build(int index);
    // The row built, placed and shown, for the keyboard to reach.
    QWidget* reach(int index);
    int indexOf(const QWidget& row) const;
    void reveal(QWidget& control);
    // Whether the keyboard's focus is in `row`.
    static bool holdsFocus(const QWidget& row);
    // The list's ring while it has the focus, and the outline of the row the focus is in.
    void paintFocus();

    QList<Row> m_rows;
    QHash<QString, int> m_index;
    // Measured heights by key; estimates stand in for the rest.
    QHash<QString, int> m_heights;
    int m_measuredWidth = -1;
    // Each row's slot: its height, measured or estimated, and the spacing under it.
    std::vector<int> m_slots;
    std::vector<int> m_tree;
    QHash<QString, QWidget*> m_built;
    QString m_highlighted;
    // The scroll position the built rows were last placed for, -1 before the first time.
    int m_placedAt = -1;
    bool m_layingOut = false;
    SteadyScrollBar* m_bar;
    bool m_relayoutQueued = false;
    RowFocus* m_focus;
    QMetaObject::Connection m_focusWatch;
};
