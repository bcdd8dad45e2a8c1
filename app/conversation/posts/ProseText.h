#pragma once

#include <QClipboard>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

class QMenu;

// One run of a post's prose (see TextPieces), drawn from an inline-markdown document of its own.
// The text is parsed once when it changes and laid out once for each width, its glyphs kept for
// painting; a rich-text label lays its text out again for every measure and setting it restores,
// which in a long answer streaming in was most of each frame. It offers what a selectable
// rich-text label offers: text selected with the mouse and copied, links followed by a click or
// from the keyboard (Tab, then Enter), the standard context menu, and its text for assistive
// tools. Its height always comes from the width it is given.
class ProseText : public QWidget
{
    Q_OBJECT

public:
    explicit ProseText(const QString& html, QWidget* parent = nullptr);

    // HTML made by InlineMarkdown's `html` or `paragraphs`.
    void setHtml(const QString& html);
    const QString& html() const { return m_html; }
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
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // How far a drag extends the selection: a character, or whole words after a double click.
    enum class Unit
    {
        character,
        word,
    };

    // Lays the text out at `width` unless it is laid out at that width already.
    void layOut(int width) const;
    void forgetMeasures();
    int positionAt(const QPoint& point) const;
    void select(const QTextCursor& selection, bool linkFocused = false);
    void extendTo(const QPoint& point);
    void copy(QClipboard::Mode mode) const;
    void hover(const QString& link);

    QString m_html;
    mutable QTextDocument m_document;
    mutable int m_laidOutWidth = -1;
    struct Measure
    {
        int width = -1;
        int height = 0;
    };
    // The last two widths asked for: the column's and the one before a resize.
    mutable Measure m_last;
    mutable Measure m_before;

    QTextCursor m_selection;
    // The selection is a link reached from the keyboard, drawn as the style marks focus.
    bool m_linkFocused = false;
    QString m_pressedLink;
    QString m_hoveredLink;
    QPoint m_pressedAt;
    bool m_dragging = false;
    Unit m_unit = Unit::character;
    // Where a drag started: the word double-clicked, or the position pressed.
    QTextCursor m_dragStart;
    // A press this soon after a double click near it selects the paragraph.
    qint64 m_doubleClickedAt = -1;
    QPoint m_doubleClickPoint;
};
