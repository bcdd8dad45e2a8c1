/*
 * Holds a run of prose against two references, a rich-text QLabel for its pixels and the same text
 * set whole for what streaming leaves behind, and then drives it with synthetic mouse and key
 * events. The interaction tests put a run in Shown, which records followed links, find points from
 * font metrics or by probing for a link, and read the selection, the clipboard or the recorded
 * links. Events are delivered directly, so each handler has finished before the next line checks
 * its effect.
 */
#include "app/conversation/posts/ProseText.h"
#include "app/conversation/markdown/InlineMarkdown.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ProseTextTestLocal {

namespace {

struct Look
{
    const char* name;
    QString markdown;
};

// Without this GoogleTest would print the parameter as raw bytes.
void PrintTo(const Look& row, std::ostream* out)
{
    *out << row.name;
}

class ProseTextLookTest : public testing::TestWithParam<Look>
{};

// Run HTML as the post cuts it: paragraphs joined by line breaks.
QString runHtml(const QString& markdown)
{
    return InlineMarkdown::paragraphs(markdown).join(QStringLiteral("<br>"));
}

// Builds the left button's events as Qt reports them: button is what changed, buttons what is down
// afterwards. A press has left and left, a move has none and whatever is held, a release has left
// and none. A move therefore counts as a drag only if the caller passes the left button as held.
void send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::NoButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : held | button,
                      modifiers);
    // sendEvent calls the handler at once and does not take ownership, so the event can live on
    // the stack.
    QApplication::sendEvent(&widget, &event);
}

void click(QWidget& widget, QPoint at)
{
    send(widget, QEvent::MouseButtonPress, at);
    send(widget, QEvent::MouseButtonRelease, at);
}

void drag(QWidget& widget, QPoint from, QPoint to)
{
    send(widget, QEvent::MouseButtonPress, from);
    send(widget, QEvent::MouseMove, to, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, to);
}

// Sends the press alone, without a release and with no text in the event, so only the key code and
// the modifiers count.
void key(QWidget& widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&widget, &press);
}

// A run of prose shown at 400 pixels, its links reported here instead of opened.
struct Shown
{
    explicit Shown(const QString& markdown) : text(runHtml(markdown))
    {
        // Removes every connection of the signal, so it has to come before the connect below,
        // which it would otherwise undo as well.
        QObject::disconnect(&text, &ProseText::linkActivated, nullptr, nullptr);
        // The lambda keeps this, so a Shown must stay where it was built for as long as its run
        // can emit.
        QObject::connect(&text, &ProseText::linkActivated,
                         [this](const QString& link) { followed.append(link); });
        text.resize(400, text.heightForWidth(400));
        text.show();
        QApplication::processEvents();
    }

    // The first point of the first line over the link to `target`.
    QPoint over(const QString& target) const
    {
        // Half a line down is the middle of the first line, so a link that has wrapped to a later
        // line is not found.
        const int y = text.fontMetrics().lineSpacing() / 2;
        // The first hit is the link's left edge; two pixels further in, a press lands on the link
        // and not on its border.
        for (int x = 0; x < text.width(); ++x)
            if (text.anchorAt({x, y}) == target)
                return {x + 2, y};
        // A point outside the widget; callers assert that x is not negative before they use it.
        return {-1, -1};
    }

    ProseText text;
    QStringList followed;
};

} // namespace

// Drawn from its own document, a run looks as the rich-text label the prose used to be drawn
// in: as high, and pixel for pixel, at every width.
TEST_P(ProseTextLookTest, DrawsWhatARichTextLabelDraws)
{
    const QString html = runHtml(GetParam().markdown);
    // A narrow, a middle and a wide column, so that the same text breaks into lines at different
    // places.
    for (const int width : {90, 333, 600}) {
        ProseText text(html);
        QLabel label;
        InlineMarkdown::setUpLabel(label);
        InlineMarkdown::showHtml(label, html);
        ASSERT_EQ(text.heightForWidth(width), label.heightForWidth(width)) << width;
        const QSize size(width, text.heightForWidth(width));
        // Both get the same size before they are grabbed, so a difference can only come from what
        // is drawn.
        text.resize(size);
        label.resize(size);
        ASSERT_EQ(text.grab().toImage(), label.grab().toImage()) << width;
    }
}

// Streamed in a character, or a word, at a time and shown at each step, a run ends up drawn, and
// formatted, as the same text set whole: words added to the end keep the format of the text
// they follow, marks that arrive whole are added as they are, and a step that changes more than
// the end (a link or emphasis completed) is set again.
TEST_P(ProseTextLookTest, TextStreamedInDrawsWhatTheWholeTextDraws)
{
    const QString markdown = GetParam().markdown;
    // Lengths of the prefixes that end after a space, then the whole text: "a b" gives 2 and 3. A
    // text that ends in a space has its full length twice, so the same HTML is also set a second
    // time.
    QList<qsizetype> byWord;
    for (qsizetype at = 0; at < markdown.size(); ++at) {
        if (markdown.at(at) == QLatin1Char(' '))
            byWord.append(at + 1);
    }
    byWord.append(markdown.size());
    QList<qsizetype> byCharacter;
    for (qsizetype length = 1; length <= markdown.size(); ++length)
        byCharacter.append(length);
    for (const QList<qsizetype>& steps : {byCharacter, byWord}) {
        // One run lives through all steps of a pass and starts empty, so the step from nothing to
        // the first text is covered too.
        ProseText streamed(QString{});
        streamed.resize(333, streamed.heightForWidth(333));
        streamed.show();
        for (const qsizetype length : steps) {
            // The prefix is turned into HTML from scratch each time. It may end inside a mark, as
            // in "Use **bold*", and the next step can then change text that was already there.
            const QString html = runHtml(markdown.first(length));
            streamed.setHtml(html);
            streamed.resize(333, streamed.heightForWidth(333));
            QApplication::processEvents();
            ProseText whole(html);
            // Catches formats that differ in the document without showing in the pixels.
            ASSERT_EQ(streamed.document().toHtml(), whole.document().toHtml()) << length;
            whole.resize(streamed.size());
            // Images of different formats do not compare equal, and a widget's grab and a screen's
            // may differ in format, so all are brought to one.
            const QImage anew = whole.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(streamed.grab().toImage().convertToFormat(QImage::Format_RGB32), anew)
                << length;
            // What the window shows, painted change by change.
            ASSERT_EQ(QGuiApplication::primaryScreen()
                          ->grabWindow(streamed.winId())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32),
                      anew)
                << length;
        }
    }
}

// The samples cover wrapping, each inline mark, single and repeated line breaks, runs of spaces
// and a tab, right-to-left words mixed with English, whose order on screen differs from that in
// the text, and characters that HTML has to escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProseTextLookTest,
    testing::Values(
        Look{"words_that_wrap", QStringLiteral("Step one runs the build and waits. ").repeated(9)},
        Look{"emphasis_code_and_links",
             QStringLiteral("Use **bold**, *slanted*, `make all` and [the guide](https://x.test) "
                            "or ~~that~~.")},
        Look{"paragraphs", QStringLiteral("First.\n\nSecond line\nand third.\n\n\nFourth.")},
        Look{"spaces_kept", QStringLiteral("a    b\tc  d")},
        Look{"right_to_left", QStringLiteral("שלום עולם and مرحبا بالعالم in one line")},
        Look{"markup_as_typed", QStringLiteral("<b>not bold</b> & \"quoted\"")}));

TEST(ProseTextTest, ADragSelectsTextThatCopiesAndMovingOnClearsIt)
{
    Shown shown(QStringLiteral("Select these words across the line."));
    ProseText& text = shown.text;
    const int y = text.fontMetrics().lineSpacing() / 2;
    // Starts at the left edge and ends a third of the way, at 133 of 400 pixels, so the selection
    // must be a beginning of the text and not all of it.
    drag(text, {1, y}, {text.width() / 3, y});
    const QString selected = text.selectedText();
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_TRUE(text.plainText().startsWith(selected));
    EXPECT_LT(selected.size(), text.plainText().size());

    key(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);

    // A click without a drag ends the selection.
    click(text, {text.width() / 2, y});
    EXPECT_TRUE(text.selectedText().isEmpty());

    key(text, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text.selectedText(), text.plainText());
    QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
    // Sent straight to the run, so the check does not depend on the window having the focus.
    QApplication::sendEvent(&text, &away);
    EXPECT_TRUE(text.selectedText().isEmpty());
}

TEST(ProseTextTest, ADoubleClickSelectsAWordAndADragGoesOnByWords)
{
    Shown shown(QStringLiteral("alpha beta gamma delta"));
    ProseText& text = shown.text;
    const int y = text.fontMetrics().lineSpacing() / 2;
    // The width of the text up to and including the "b" is a point inside "beta", whatever the
    // font.
    const int beta = text.fontMetrics().horizontalAdvance(QStringLiteral("alpha b"));
    send(text, QEvent::MouseButtonPress, {beta, y});
    send(text, QEvent::MouseButtonRelease, {beta, y});
    // Qt reports a double click as press, release and double click. The release that would follow
    // is held back, so the move below continues the same gesture.
    send(text, QEvent::MouseButtonDblClick, {beta, y});
    EXPECT_EQ(text.selectedText(), QStringLiteral("beta"));
    const int gamma = text.fontMetrics().horizontalAdvance(QStringLiteral("alpha beta ga"));
    send(text, QEvent::MouseMove, {gamma, y}, Qt::LeftButton);
    send(text, QEvent::MouseButtonRelease, {gamma, y});
    // The drag stops after "ga", yet the word is taken whole: once begun by a double click, a
    // selection grows by words.
    EXPECT_EQ(text.selectedText(), QStringLiteral("beta gamma"));
}

TEST(ProseTextTest, AClickFollowsALinkButADragFromItSelects)
{
    Shown shown(QStringLiteral("[Docs](https://docs.test/a) and [more](https://more.test/b)"));
    ProseText& text = shown.text;
    const QPoint docs = shown.over(QStringLiteral("https://docs.test/a"));
    ASSERT_GE(docs.x(), 0);

    click(text, docs);
    EXPECT_EQ(shown.followed, QStringList{QStringLiteral("https://docs.test/a")});

    // The press lands on the link again but the release comes at the right edge, so the list of
    // followed links stays at the one from the click.
    drag(text, docs, {text.width() - 1, docs.y()});
    EXPECT_FALSE(text.selectedText().isEmpty());
    EXPECT_EQ(shown.followed.size(), 1);
}

TEST(ProseTextTest, TabReachesEachLinkAndEnterFollowsIt)
{
    Shown shown(QStringLiteral("[Docs](https://docs.test/a) and [more](https://more.test/b)"));
    ProseText& text = shown.text;
    text.setFocus();
    // The selected text tells which link the keyboard is on: Tab goes to "Docs", then to "more",
    // and Return follows "more".
    key(text, Qt::Key_Tab);
    EXPECT_EQ(text.selectedText(), QStringLiteral("Docs"));
    key(text, Qt::Key_Tab);
    EXPECT_EQ(text.selectedText(), QStringLiteral("more"));
    key(text, Qt::Key_Return);
    // Shift and Tab reach a widget as Key_Backtab. It leads back to "Docs", which Enter, the
    // keypad's key, then follows, so the links are recorded in the order more, docs.
    key(text, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(text.selectedText(), QStringLiteral("Docs"));
    key(text, Qt::Key_Enter);
    EXPECT_EQ(shown.followed, (QStringList{QStringLiteral("https://more.test/b"),
                                           QStringLiteral("https://docs.test/a")}));
}

TEST(ProseTextTest, TheContextMenuCopiesALinksLocationAndTheSelection)
{
    Shown shown(QStringLiteral("Read [the guide](https://guide.test/x) first."));
    ProseText& text = shown.text;
    const QPoint guide = shown.over(QStringLiteral("https://guide.test/x"));
    ASSERT_GE(guide.x(), 0);

    // The menu belongs to the caller, which has to delete it.
    std::unique_ptr<QMenu> onLink(text.contextMenu(guide));
    auto* copyLink = onLink->findChild<QAction*>(QStringLiteral("copy-link"));
    ASSERT_TRUE(copyLink);
    EXPECT_EQ(copyLink->text(), QStringLiteral("Copy &Link Location"));
    // With nothing selected the action is there but disabled.
    EXPECT_FALSE(onLink->findChild<QAction*>(QStringLiteral("copy"))->isEnabled());
    copyLink->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://guide.test/x"));

    // The text is far shorter than the run is wide, so the right edge lies past the link and the
    // menu has no entry for one.
    std::unique_ptr<QMenu> elsewhere(text.contextMenu({text.width() - 1, guide.y()}));
    EXPECT_FALSE(elsewhere->findChild<QAction*>(QStringLiteral("copy-link")));
    elsewhere->findChild<QAction*>(QStringLiteral("select-all"))->trigger();
    // A new menu is made after everything was selected, and its copy action is enabled.
    std::unique_ptr<QMenu> selected(text.contextMenu(guide));
    QAction* copy = selected->findChild<QAction*>(QStringLiteral("copy"));
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    // The link contributes its words and not its address.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Read the guide first."));
}

TEST(ProseTextTest, AssistiveToolsReadItAsStaticText)
{
    Shown shown(QStringLiteral("Step **one** runs `make`."));
    // The interface stays with Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&shown.text);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    // The name is the text without its Markdown marks.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Step one runs make."));
}

} // namespace ProseTextTestLocal
