#pragma once

#include "app/kit/LastTwo.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;

// Text drawn from a document of its own (a post's prose and code, selectable text). The document
// is laid out once per change and width, its glyphs kept for painting, and a change repaints
// the lines from its first difference on: a label lays its text out again for every measure and
// setting it restores, and repaints all of it. It offers what a selectable label offers: text
// selected with the mouse and copied, links followed by a click or from the keyboard (Tab, then
// Enter), the standard context menu, its text for assistive tools and, where it is asked for,
// a caret that selects from the keyboard.
class DocumentText : public QWidget
{
    Q_OBJECT

public:
    // The text as shown, laid out at the width last asked for.
    const QTextDocument& document() const { return m_document; }
    QString plainText() const;

    QString selectedText() const;
    void selectAll();
    // The link's target under a point of the widget; empty where there is none.
    QString anchorAt(const QPoint& point) const;
    QMenu* contextMenu(const QPoint& point);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkActivated(const QString& link);
    void linkHovered(const QString& link);

protected:
    // Where lines break: only at the text's own breaks, or also between words, and within a
    // word longer than a line.
    enum class Wrapping
    {
        none,
        words,
        wordsThenAnywhere,
    };

    // Wrapped text takes its height from its width; unwrapped text is as wide as its longest
    // line. A caret shows while it has the focus when `caret` is set.
    DocumentText(Wrapping wrapping, bool caret, QWidget* parent);

    // Changes the document through `edit`, which returns the first position it changed (none when
    // nothing did); that line and those below are repainted, and the selection ends.
    void change(const std::function<std::optional<int>(QTextDocument&)>& edit);
    // Adds at the end what `insert` puts at the cursor it is given there: the lines before the
    // last paragraph keep their layout, and the selection ends.
    void append(const std::function<void(QTextCursor&)>& insert);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // How far a drag extends the selection: a character, or whole words after a double click.
    enum class Unit
    {
        character,
        word,
    };

    // Lays the text out for the widget's `width` unless it is laid out for it already.
    void layOut(int width) const;
    // The width the text is wrapped to in a widget `width` wide; -1 where it does not wrap.
    int textWidthAt(int width) const;
    QPoint origin() const;
    // Drops what was measured, and asks the layout to measure again.
    void measureAgain();
    // Ends the selection and any press or drag; whether there was a selection.
    bool endSelection();
    // Measures the text again and repaints from `changed`, or all of it where a selection
    // was drawn.
    void showChange(std::optional<int> changed, bool selected);
    void updateFrom(int position);
    // Where the last line of the text is drawn from its last word on, when that is all that
    // added text can change: left-to-right text laid out at the widget's width. None otherwise.
    std::optional<QRect> lastWordOn() const;
    int positionAt(const QPoint& point) const;
    void select(const QTextCursor& selection, bool linkFocused = false);
    void extendTo(const QPoint& point);
    void copy(QClipboard::Mode mode) const;
    void hover(const QString& link);
    bool moveCaret(QKeyEvent* event);
    void showCaret(bool shown);

    const bool m_wraps;
    const bool m_caret;
    mutable QTextDocument m_document;
    // The text width laid out for; none before the first layout.
    mutable std::optional<int> m_laidOutWidth;
    // Heights at the last two widths asked for: the column's and the one before a resize.
    mutable LastTwo<int, int> m_heights;
    // An unwrapped text's size, once measured.
    mutable std::optional<QSize> m_size;

    QTextCursor m_selection;
    // The selection is a link reached from the keyboard, drawn as the style marks focus.
    bool m_linkFocused = false;
    QString m_pressedLink;
    QString m_hoveredLink;
    bool m_dragging = false;
    Unit m_unit = Unit::character;
    // Where a drag started: the word double-clicked, or the position pressed.
    QTextCursor m_dragStart;
    // A press this soon after a double click near it selects the paragraph.
    qint64 m_doubleClickedAt = -1;
    QPoint m_doubleClickPoint;
    QBasicTimer m_blink;
    bool m_caretShown = false;
};
