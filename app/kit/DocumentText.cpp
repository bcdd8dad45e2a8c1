/*
 * Shows a rich text document whose text can be selected and copied and whose links can be
 * followed, but which the reader cannot edit. Layout is lazy: layOut() remembers the width it last
 * worked for, and painting, hit testing and measuring call it first. Edits come in through
 * change() or append(), which end the selection, drop the cached sizes and repaint as little as
 * the change allows. Mouse, keys and Tab set m_selection through select(), and that one cursor
 * serves as selection, caret and focused link.
 */
#include "app/kit/DocumentText.h"

#include "app/kit/AnswerThrough.h"
#include "app/kit/DocumentTextAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleHintReturnVariant>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Positions in the document; `end` is one past the last character.
struct Link
{
    int start = 0;
    int end = 0;
};

// The links of the document in order, each a run of characters with one target.
QList<Link> linksOf(const QTextDocument& document)
{
    QList<Link> links;
    QString last;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString target = format.isAnchor() ? format.anchorHref() : QString();
            // A link with a bold word in it comes as several fragments. Two that touch and share a
            // target, say 4 to 8 and 8 to 12, become one link from 4 to 12, so that Tab stops
            // there once.
            if (!target.isEmpty() && target == last && !links.isEmpty() &&
                links.last().end == fragment.position())
                links.last().end = fragment.position() + fragment.length();
            else if (!target.isEmpty())
                links.append({fragment.position(), fragment.position() + fragment.length()});
            last = target;
        }
    }
    return links;
}

QString shortcutText(QKeySequence::StandardKey key)
{
    const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
    return keys.isEmpty() ? QString() : QLatin1Char('\t') + keys;
}

} // namespace

DocumentText::DocumentText(Wrapping wrapping, bool caret, QWidget* parent)
    : QWidget(parent), m_wraps(wrapping != Wrapping::none), m_caret(caret)
{
    answerThrough<DocumentText, DocumentTextAccessible>();
    // Wrapped text takes whatever width its page gives it, so its size hint must not count across;
    // unwrapped text asks for the width of its lines.
    QSizePolicy policy(m_wraps ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                       QSizePolicy::Preferred);
    policy.setHeightForWidth(m_wraps);
    setSizePolicy(policy);
    // Without tracking, moves arrive only while a button is down, and hover() would miss the links
    // the mouse passes over.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    // Text that grows repaints what it gained; see resizeEvent() and updateFrom().
    setAttribute(Qt::WA_StaticContents);
    m_document.setUndoRedoEnabled(false);
    m_document.setDocumentMargin(0);
    m_document.setDefaultFont(font());
    // As a label sets up its document.
    QTextOption option = m_document.defaultTextOption();
    option.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    switch (wrapping) {
    case Wrapping::none:
        option.setWrapMode(QTextOption::ManualWrap);
        break;
    case Wrapping::words:
        option.setWrapMode(QTextOption::WordWrap);
        break;
    case Wrapping::wordsThenAnywhere:
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        break;
    }
    m_document.setDefaultTextOption(option);
    m_document.setPageSize(QSizeF(0, 0));
}

// Runs an edit of any kind. `edit` returns the first position it changed, from which the text is
// repainted, or nothing, in which case no repaint is asked for unless a selection ended or the
// text is not on show.
void DocumentText::change(const std::function<std::optional<int>(QTextDocument&)>& edit)
{
    const bool selected = endSelection();
    // Wrapped text is laid out once, at the width it is measured or painted at: a document
    // without a page size lays nothing out meanwhile. Unwrapped text lays out the lines it
    // changed as it changes.
    if (m_wraps) {
        m_document.setPageSize(QSizeF(0, 0));
        // If the old width were kept, layOut() would take the document for laid out and return
        // early, leaving it without a text width.
        m_laidOutWidth.reset();
    }
    const std::optional<int> changed = edit(m_document);
    // A laid-out block otherwise drops its glyphs, and painting shapes the text again.
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    showChange(changed, selected);
}

// The cheap way to add text at the end, for text that streams in. Unlike change() it leaves the
// page size alone, so the layout of earlier paragraphs stays. It compares where the last word
// stands before and after: on the same line, only the end of that line is repainted; otherwise
// showChange() repaints from the insertion on.
void DocumentText::append(const std::function<void(QTextCursor&)>& insert)
{
    const bool selected = endSelection();
    const std::optional<QRect> before = lastWordOn();
    QTextCursor end(&m_document);
    end.movePosition(QTextCursor::End);
    // Taken before inserting, as the cursor moves along with the text it inserts.
    const int from = end.position();
    // Laid out text lays out only the changed paragraph again, at once.
    insert(end);
    for (QTextBlock block = m_document.findBlock(from); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    // Words that fit on the last line leave the lines, and the words, before them as they were.
    if (const std::optional<QRect> after = lastWordOn();
        !selected && before && after && after->top() == before->top() &&
        after->height() == before->height() && before->left() <= after->left()) {
        measureAgain();
        // This rectangle runs from the old last word to the widget's right edge, so it covers that
        // word and everything added after it on the line.
        update(*before);
        return;
    }
    showChange(from, selected);
}

// The area from the last word to the right edge of the widget, in widget coordinates. It is none
// when the layout is not the one on show or when the paragraph may run right to left; append()
// then takes the general path.
std::optional<QRect> DocumentText::lastWordOn() const
{
    if (!isVisible() || width() <= 0 || m_laidOutWidth != textWidthAt(width()))
        return std::nullopt;
    const QTextBlock block = m_document.lastBlock();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0 || block.textDirection() != Qt::LeftToRight)
        return std::nullopt;
    const QString text = block.text();
    // Text that runs right to left can put new words to the left of old ones, where the rectangle
    // would miss them. Whole code points are examined, because some right-to-left scripts lie
    // outside the 16-bit range.
    for (const char32_t character : text.toUcs4()) {
        switch (QChar::direction(character)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return std::nullopt;
        default:
            break;
        }
    }
    // The word is sought back from the last character but one, so a trailing space does not count
    // as its start: in "one two " the space at 3 is found and the word starts at 4. A word broken
    // over two lines starts, for this purpose, where the last line does.
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    // A word's glyphs can join or kern with what is added to it: it is drawn again whole.
    const int wordStart =
        std::max(line.textStart(), int(text.lastIndexOf(QLatin1Char(' '), text.size() - 2)) + 1);
    const QPointF at = m_document.documentLayout()->blockBoundingRect(block).topLeft() +
                       QPointF(line.cursorToX(wordStart), line.y());
    // Slanted glyphs reach a little to the left of where they start.
    const int left = origin().x() + int(std::floor(at.x())) - fontMetrics().averageCharWidth();
    const int top = origin().y() + int(std::floor(at.y()));
    // Rounded outwards so that no partly covered pixel row is missed: a line from 10.4 to 25.6
    // gives the rows from 10 up to 26, a height of 16.
    return QRect(left, top, width() - left,
                 int(std::ceil(at.y() + line.height())) - int(std::floor(at.y())));
}

// Drops the press and the drag along with the selection, so that a button released after an edit
// neither extends a selection from an old position nor follows a link pressed before it. Returns
// whether anything was selected, since the highlight may lie far from the change and then needs a
// full repaint.
bool DocumentText::endSelection()
{
    const bool selected = m_selection.hasSelection();
    m_selection = QTextCursor();
    m_linkFocused = false;
    m_pressedLink.clear();
    m_dragging = false;
    return selected;
}

void DocumentText::showChange(std::optional<int> changed, bool selected)
{
    measureAgain();
    // Text not on show takes the plain update() as well, because updateFrom() would lay it out at
    // once, perhaps at a width it is never shown at.
    if (selected || !isVisible() || width() <= 0)
        update();
    else if (changed)
        updateFrom(*changed);
}

QString DocumentText::plainText() const
{
    return m_document.toPlainText();
}

QString DocumentText::selectedText() const
{
    return m_selection.hasSelection() ? QTextDocumentFragment(m_selection).toPlainText()
                                      : QString();
}

void DocumentText::selectAll()
{
    QTextCursor all(&m_document);
    all.select(QTextCursor::Document);
    select(all);
}

QString DocumentText::anchorAt(const QPoint& point) const
{
    // Links are found in the laid-out lines, which heightForWidth() may have left at another
    // width.
    layOut(width());
    return m_document.documentLayout()->anchorAt(point - origin());
}

// Where the document's own (0, 0) lies in the widget. Mouse points subtract it before they reach
// the document, and areas to repaint add it.
QPoint DocumentText::origin() const
{
    return contentsRect().topLeft();
}

// Brings the document to the layout for a widget of `width`, at no cost when it already has it.
// Measuring for another width moves the layout away from the one on show, so code that reads lines
// or positions calls this with width() first.
void DocumentText::layOut(int width) const
{
    const int textWidth = textWidthAt(width);
    if (m_laidOutWidth == textWidth)
        return;
    m_laidOutWidth = textWidth;
    m_document.setTextWidth(textWidth);
    // Finishes the layout now, rather than a step now and the rest on a timer.
    m_document.documentLayout()->documentSize();
}

// The width left for lines: 300 with margins of 10 on either side gives 280, and margins wider
// than the widget give 0. For unwrapped text it is -1, which a text document takes as no width
// set, so m_laidOutWidth stays valid through any resize.
int DocumentText::textWidthAt(int width) const
{
    return m_wraps ? std::max(0, width - contentsMargins().left() - contentsMargins().right()) : -1;
}

int DocumentText::heightForWidth(int width) const
{
    if (!m_wraps)
        return sizeHint().height();
    // A width measured before is answered from the cache, which also leaves the document laid out
    // as it is.
    if (const int* height = m_heights.find(width))
        return *height;
    layOut(width);
    // Rounded up, since a height of 40.2 cut to 40 would clip the last line.
    return m_heights.keep(width, int(std::ceil(m_document.size().height())) +
                                     contentsMargins().top() + contentsMargins().bottom());
}

QSize DocumentText::sizeHint() const
{
    if (!m_wraps) {
        if (!m_size) {
            layOut(width());
            QSize text(int(std::ceil(m_document.size().width())),
                       int(std::ceil(m_document.size().height())));
            // As wide as a character when empty, as a label is.
            if (m_document.isEmpty())
                text = {fontMetrics().averageCharWidth(), fontMetrics().lineSpacing()};
            const QMargins margins = contentsMargins();
            m_size = text.grownBy(margins);
        }
        return *m_size;
    }
    // Wrapped text has no width of its own, so the hint repeats the latest width measured and the
    // height found for it. With nothing measured it is one line high.
    if (const auto& measured = m_heights.latest())
        return {measured->first, measured->second};
    return {0, fontMetrics().lineSpacing()};
}

// Wrapped text may shrink to nothing and never holds its page open; unwrapped text keeps its full
// size, as its lines cannot break.
QSize DocumentText::minimumSizeHint() const
{
    return m_wraps ? QSize(0, 0) : sizeHint();
}

// Must follow any change to the text or its font: the cached sizes would otherwise outlive what
// they were measured from. The parent layout is told last and asks for the size again.
void DocumentText::measureAgain()
{
    m_heights.clear();
    m_size.reset();
    updateGeometry();
}

// Lines are broken from the start of a paragraph on, so those before the line that holds the
// first change are as they were: text streaming in repaints its last line, not all of it.
void DocumentText::updateFrom(int position)
{
    layOut(width());
    const QTextBlock block = m_document.findBlock(position);
    qreal top = m_document.documentLayout()->blockBoundingRect(block).top();
    // The layout counts from the start of its paragraph: position 130 in a paragraph that begins
    // at 100 is looked up as 30. If no line holds it, the repaint starts at the top of the
    // paragraph.
    if (const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        line.isValid())
        top += line.y();
    const int from = origin().y() + int(std::floor(top));
    update(QRect(0, from, width(), height() - from));
}

bool DocumentText::event(QEvent* event)
{
    // Copy and Select All are this text's keys while it has the focus, before any shortcut's.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt send the key on as an ordinary press, which
        // keyPressEvent() handles. Copy is claimed only with something selected, so that without a
        // selection a shortcut elsewhere can still have it.
        if ((key == QKeySequence::Copy && m_selection.hasSelection()) ||
            key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void DocumentText::paintEvent(QPaintEvent* event)
{
    layOut(width());
    QStyleOption option;
    option.initFrom(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (isEnabled())
        context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    // In document coordinates, like everything in the context, so that the layout can skip the
    // paragraphs outside the area being repainted.
    context.clip = event->rect().translated(-origin());
    // A null cursor means no place has been chosen yet; the caret then stands at the start.
    if (m_caretShown && hasFocus() && isEnabled())
        context.cursorPosition = m_selection.isNull() ? 0 : m_selection.position();
    if (m_selection.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_selection;
        // A link reached by Tab is a selection too, but it is drawn in the style's focus look
        // rather than in highlight colours, so that it does not pass for selected text.
        if (m_linkFocused) {
            QStyleOption focus;
            focus.palette = context.palette;
            QStyleHintReturnVariant format;
            style()->styleHint(QStyle::SH_TextControl_FocusIndicatorTextCharFormat, &focus, this,
                               &format);
            selection.format = qvariant_cast<QTextFormat>(format.variant).toCharFormat();
        } else {
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            selection.format.setBackground(context.palette.brush(group, QPalette::Highlight));
            selection.format.setForeground(context.palette.brush(group, QPalette::HighlightedText));
            if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
                selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        }
        context.selections.append(selection);
    }
    QPainter painter(this);
    const QRect text = contentsRect();
    painter.translate(text.topLeft());
    // The painter has already moved to the contents' corner, so the clip is moved back by as much.
    // It keeps text that is too large for the widget out of the margins.
    painter.setClipRect(text.translated(-text.topLeft()));
    m_document.documentLayout()->draw(&painter, context);
}

int DocumentText::positionAt(const QPoint& point) const
{
    layOut(width());
    // A fuzzy hit gives the nearest position for a point beside the text. The layout can still
    // answer -1 for no hit, which no cursor could be set to, so that becomes 0.
    return std::max(0, m_document.documentLayout()->hitTest(point - origin(), Qt::FuzzyHit));
}

// Every new selection made by mouse, key, Tab or loss of focus passes through here. The caret is
// shown again at once, so it does not vanish in mid-blink while it is being moved. An empty
// selection never counts as a focused link, as Enter would have no link to read.
void DocumentText::select(const QTextCursor& selection, bool linkFocused)
{
    m_selection = selection;
    m_linkFocused = linkFocused && selection.hasSelection();
    showCaret(true);
    update();
}

void DocumentText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Left to the parent, as this text has no use for the other buttons.
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const int position = positionAt(at);
    // A third click soon after a double click selects the paragraph.
    if (m_doubleClickedAt >= 0 &&
        qint64(event->timestamp()) - m_doubleClickedAt < QApplication::doubleClickInterval() &&
        (at - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // Cleared so that a fourth click starts afresh instead of selecting the paragraph again.
        m_doubleClickedAt = -1;
        m_dragging = false;
        m_pressedLink.clear();
        QTextCursor paragraph(&m_document);
        paragraph.setPosition(position);
        paragraph.movePosition(QTextCursor::StartOfBlock);
        paragraph.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        select(paragraph);
        return;
    }
    m_doubleClickedAt = -1;
    // Kept until the release, which follows the link only if it ends on the same target.
    m_pressedLink = anchorAt(at);
    m_dragging = true;
    m_unit = Unit::character;
    // With Shift the old anchor stays: an anchor at 5 and a click at 12 select 5 to 12. Without it
    // the anchor is the clicked position, and extendTo() makes an empty selection there, which
    // clears the old one.
    const bool extending = (event->modifiers() & Qt::ShiftModifier) && !m_selection.isNull();
    m_dragStart = QTextCursor(&m_document);
    m_dragStart.setPosition(extending ? m_selection.anchor() : position);
    extendTo(at);
}

void DocumentText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    QTextCursor word(&m_document);
    word.setPosition(positionAt(at));
    word.select(QTextCursor::WordUnderCursor);
    // The whole word is kept as the start of the drag, so that extendTo() can hold on to it in
    // both directions.
    m_dragStart = word;
    m_unit = Unit::word;
    m_dragging = true;
    m_pressedLink.clear();
    // Starts the wait for a third click, which mousePressEvent() measures from this time and
    // point.
    m_doubleClickedAt = qint64(event->timestamp());
    m_doubleClickPoint = at;
    select(word);
}

void DocumentText::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        extendTo(at);
    else
        hover(anchorAt(at));
}

void DocumentText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = false;
    const QString pressed = std::exchange(m_pressedLink, {});
    // A drag that selected text does not follow the link it ended on. The selection goes to the
    // clipboard for middle-click pasting, on platforms that have one.
    if (m_selection.hasSelection()) {
        copy(QClipboard::Selection);
        return;
    }
    const QString link = anchorAt(event->position().toPoint());
    if (!link.isEmpty() && link == pressed)
        Q_EMIT linkActivated(link);
}

void DocumentText::extendTo(const QPoint& point)
{
    const int position = positionAt(point);
    QTextCursor selection(&m_document);
    if (m_unit == Unit::word) {
        // Whole words from the word double-clicked to the one under the mouse, either way.
        QTextCursor word(&m_document);
        word.setPosition(position);
        word.select(QTextCursor::WordUnderCursor);
        // In "alpha beta gamma" with "beta" (6 to 10) double-clicked, dragging into "gamma"
        // selects 6 to 16. Dragging back into "alpha" puts the anchor at 10 and the caret at 0, so
        // "beta" stays selected whole.
        if (position >= m_dragStart.selectionStart()) {
            selection.setPosition(m_dragStart.selectionStart());
            selection.setPosition(std::max(word.selectionEnd(), m_dragStart.selectionEnd()),
                                  QTextCursor::KeepAnchor);
        } else {
            selection.setPosition(m_dragStart.selectionEnd());
            selection.setPosition(word.selectionStart(), QTextCursor::KeepAnchor);
        }
    } else {
        selection.setPosition(m_dragStart.position());
        selection.setPosition(position, QTextCursor::KeepAnchor);
    }
    select(selection);
}

void DocumentText::hover(const QString& link)
{
    // Mouse moves come in great numbers; the cursor and the signal change only when the target
    // does. An empty link tells listeners that the mouse has left one.
    if (link == m_hoveredLink)
        return;
    m_hoveredLink = link;
    setCursor(link.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    Q_EMIT linkHovered(link);
}

void DocumentText::copy(QClipboard::Mode mode) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!m_selection.hasSelection() ||
        (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return;
    const QTextDocumentFragment fragment(m_selection);
    // Carries both plain text and HTML, so the program pasted into can choose. The clipboard takes
    // ownership of the data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(fragment.toPlainText());
    data->setHtml(fragment.toHtml());
    clipboard->setMimeData(data, mode);
}

void DocumentText::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy(QClipboard::Clipboard);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_linkFocused) {
        // A cursor reports the format of the character before it. At the very start of the link
        // that would be the text in front, so the cursor steps one character in before the target
        // is read.
        QTextCursor inside = m_selection;
        inside.setPosition(m_selection.selectionStart());
        inside.movePosition(QTextCursor::NextCharacter);
        Q_EMIT linkActivated(inside.charFormat().anchorHref());
        return;
    }
    if (m_caret && moveCaret(event))
        return;
    // Lets the parent have the keys not used here, such as those that scroll a page.
    event->ignore();
}

// The caret's keys, as a text field read only takes them: a move, or with Shift a selection.
bool DocumentText::moveCaret(QKeyEvent* event)
{
    struct Move
    {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        QTextCursor::MoveOperation operation;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, QTextCursor::Right},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, QTextCursor::Left},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, QTextCursor::WordRight},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, QTextCursor::WordLeft},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, QTextCursor::Down},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, QTextCursor::Up},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
         QTextCursor::StartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         QTextCursor::Start},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, QTextCursor::End},
    };
    // Each pair is tried with its selecting key first, and the first match is carried out.
    for (const Move& move : moves) {
        const bool selecting = event == move.select;
        if (!selecting && event != move.move)
            continue;
        // Moving by line, or to the end of one, depends on where the lines break at the width on
        // show.
        layOut(width());
        QTextCursor caret = m_selection.isNull() ? QTextCursor(&m_document) : m_selection;
        caret.movePosition(move.operation,
                           selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        select(caret);
        // Also true when the caret was already at the end and could not move, so the key does not
        // go on to the parent.
        return true;
    }
    return false;
}

void DocumentText::showCaret(bool shown)
{
    if (!m_caret)
        return;
    m_caretShown = shown;
    // The flash time covers one full blink, on and off, so each half lasts half of it: 1000 ms
    // gives a timer of 500 ms. A time of 0 means no blinking, and the caret then stays as it was
    // set.
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        m_blink.start(QApplication::cursorFlashTime() / 2, this);
    else
        m_blink.stop();
}

void DocumentText::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    update();
}

void DocumentText::focusInEvent(QFocusEvent* event)
{
    showCaret(true);
    QWidget::focusInEvent(event);
}

bool DocumentText::focusNextPrevChild(bool next)
{
    // Tab goes through the links before it leaves the text.
    const QList<Link> links = linksOf(m_document);
    // The search starts at the edge of the selection. With links at 4 to 12 and 20 to 25 and the
    // first one focused, Tab looks from 12 and finds the second; Shift+Tab looks back from 4,
    // finds none and leaves the text. With nothing selected it starts at the beginning or the end
    // of the document.
    const int from = m_selection.hasSelection()
                         ? (next ? m_selection.selectionEnd() : m_selection.selectionStart())
                         : (next ? 0 : m_document.characterCount());
    const Link* found = nullptr;
    for (const Link& link : links) {
        if (next && link.start >= from) {
            found = &link;
            break;
        }
        // No break here: links come in order, so the last one that fits is the nearest before the
        // start.
        if (!next && link.end <= from)
            found = &link;
    }
    if (!found) {
        // Dropped before the focus moves on, so that no link still looks focused and a later Tab
        // into the text starts from its edge.
        select(QTextCursor());
        return QWidget::focusNextPrevChild(next);
    }
    QTextCursor link(&m_document);
    link.setPosition(found->start);
    link.setPosition(found->end, QTextCursor::KeepAnchor);
    select(link, true);
    return true;
}

void DocumentText::focusOutEvent(QFocusEvent* event)
{
    // A selection ends when the focus moves on, not when a menu or another window takes it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        select(QTextCursor());
    // Comes after select(), which sets the caret to be shown again.
    m_blink.stop();
    m_caretShown = false;
    QWidget::focusOutEvent(event);
}

// Builds the menu for the text at `point`, with the link entry only over a link. The menu is a
// child of this widget; contextMenuEvent() has it deleted on closing.
QMenu* DocumentText::contextMenu(const QPoint& point)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("post-text-menu"));
    if (const QString link = anchorAt(point); !link.isEmpty()) {
        QAction* copyLink = menu->addAction(tr("Copy &Link Location"));
        copyLink->setObjectName(QStringLiteral("copy-link"));
        // The target is captured by value, because the text may have changed by the time the entry
        // is chosen.
        connect(copyLink, &QAction::triggered, this, [link] {
            auto* data = new QMimeData;
            data->setText(link);
            QGuiApplication::clipboard()->setMimeData(data);
        });
    }
    QAction* copyText = menu->addAction(tr("&Copy") + shortcutText(QKeySequence::Copy));
    copyText->setObjectName(QStringLiteral("copy"));
    copyText->setEnabled(m_selection.hasSelection());
    connect(copyText, &QAction::triggered, this, [this] { copy(QClipboard::Clipboard); });
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All") + shortcutText(QKeySequence::SelectAll));
    all->setObjectName(QStringLiteral("select-all"));
    connect(all, &QAction::triggered, this, &DocumentText::selectAll);
    return menu;
}

void DocumentText::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = contextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once with the menu still open, hence the deletion on close rather than here.
    menu->popup(event->globalPos());
}

void DocumentText::resizeEvent(QResizeEvent* event)
{
    // Static contents keep what taller text already shows; another width wraps every line anew.
    if (m_wraps && event->size().width() != event->oldSize().width())
        update();
    QWidget::resizeEvent(event);
}

void DocumentText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The document holds a font of its own and does not follow the widget's. The remembered
        // width is dropped too, or layOut() would keep the old line breaks when the width is the
        // same.
        m_document.setDefaultFont(font());
        m_laidOutWidth.reset();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measureAgain();
    QWidget::changeEvent(event);
}
