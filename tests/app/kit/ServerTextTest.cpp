/*
 * Checks that the kit's labels, buttons, check boxes, headers and tooltips show text as it was
 * given, however long it is, whatever its direction and whatever markup or ampersands it holds. A
 * test gives a piece its text, then asks it which lines or which cut text it shows at a given
 * width, and compares that with the piece's size hints and font metrics. Where the real layout
 * matters, the widget is shown and events are processed before anything is measured. The last test
 * covers scrolling a new problem into view.
 */
#include "app/kit/ClampedLabel.h"
#include "app/kit/Composed.h"
#include "app/kit/DisclosureButton.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/PlainButton.h"
#include "app/kit/PlainCheckBox.h"
#include "app/kit/Problem.h"
#include "app/kit/SectionBox.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"
#include "tests/support/HostileText.h"
#include "tests/support/SheetFaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ServerTextTestLocal {

namespace {

// A page of `width` as a sheet shows it: the kit's pieces, each holding `text`, in one column.
struct Page
{
    // The layout hands its widgets over to the window, so nothing here needs deleting.
    explicit Page(const QString& text, int width = 400)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(FormLook::plain(text));
        column->addWidget(FormLook::secondary(text));
        column->addWidget(FormLook::selectable(text));
        column->addWidget(FormLook::monospaced(text, 0.85));
        column->addWidget(FormLook::checkBox(u"check"_s, text));
        column->addWidget(FormLook::button(u"button"_s, text));
        // Set by the section call below through its reference parameter, so rows must not be used
        // before that call.
        QBoxLayout* rows = nullptr;
        column->addWidget(FormLook::section(text, rows));
        rows->addWidget(FormLook::caption(text));
        QComboBox* picker = FormLook::picker(u"picker"_s);
        picker->addItem(text);
        column->addWidget(picker);
        // Takes up the spare height, so the pieces are not stretched to fill the tall window.
        column->addStretch(1);
        window.resize(width, 1600);
        window.show();
        // Lets the layout settle; the sizes measured by the caller would otherwise be those from
        // before it.
        QApplication::processEvents();
    }

    QWidget window;
};

// The horizontal span of what is drawn in `widget`.
std::pair<int, int> inkedColumns(QWidget& widget)
{
    // Draws the widget into an image, which works without showing it.
    const QImage image = widget.grab().toImage();
    // The top left pixel stands for the background, so the widget must leave that corner blank.
    const QRgb background = image.pixel(0, 0);
    // The span starts inside out: if nothing is drawn the result is the width and -1, with left
    // greater than right, and the caller can tell a blank widget by that.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

TEST(ServerTextTest, EveryUntidyNameStaysWithinItsPageAsWrittenAndPlain)
{
    for (const QString& text : HostileText::names()) {
        Page page(text);
        EXPECT_TRUE(sheetFaults(page.window).isEmpty())
            << text.left(30).toStdString() << ":\n  "
            << sheetFaults(page.window).join(u"\n  "_s).toStdString();
        // It fits the smallest sheet.
        EXPECT_LE(page.window.minimumSizeHint().width(), SheetHost::smallest().width())
            << text.left(30).toStdString();
    }
}

TEST(ServerTextTest, ALongWordWrapsAnywhereAndTheLabelIsAsTallAsItsLines)
{
    ClampedLabel label(ClampedLabel::unlimited);
    label.setWordWrap(true);
    label.setText(HostileText::longWord());
    const QStringList lines = label.linesFor(200);
    // Makes sure that the word really is broken at this width; otherwise the checks below would
    // say little.
    ASSERT_GT(lines.size(), 3);
    // Joined without a separator, the lines give back the word, so a break neither loses a
    // character nor adds a hyphen or an ellipsis.
    EXPECT_EQ(lines.join(QString()), HostileText::longWord());
    for (const QString& line : lines)
        EXPECT_LE(label.fontMetrics().horizontalAdvance(line), 200);
    // The height follows from the line count: four lines would give four line spacings plus the
    // top and bottom margins.
    EXPECT_EQ(label.heightForWidth(200), label.fontMetrics().lineSpacing() * int(lines.size()) +
                                             label.contentsMargins().top() +
                                             label.contentsMargins().bottom());
    // A long word must not force its own width on the page; the label has to be able to shrink
    // below 100.
    EXPECT_LT(label.minimumSizeHint().width(), 100);
}

TEST(ServerTextTest, LineBreaksAreKeptUnlessTheLabelIsClampedOrOneLine)
{
    const QString text = u"first\nsecond\n\nfourth"_s;
    ClampedLabel wrapped(ClampedLabel::unlimited);
    wrapped.setWordWrap(true);
    wrapped.setText(text);
    // The empty string is the blank line between "second" and "fourth"; it takes up a line of its
    // own.
    EXPECT_EQ(wrapped.linesFor(400),
              (QStringList{u"first"_s, u"second"_s, QString(), u"fourth"_s}));

    ClampedLabel oneLine(ClampedLabel::unlimited);
    // Word wrap is left off here, so the breaks and the long title must go into one line, cut with
    // an ellipsis.
    oneLine.setText(text + u" "_s + HostileText::longTitle());
    ASSERT_EQ(oneLine.linesFor(200).size(), 1);
    EXPECT_TRUE(oneLine.linesFor(200).first().endsWith(QChar(0x2026)));

    ClampedLabel clamped(2);
    clamped.setText(text);
    // With a limit of two lines the breaks become spaces, and the double break becomes a single
    // one. The text then fits in 400, so it needs just one of its two lines.
    EXPECT_EQ(clamped.linesFor(400), QStringList{u"first second fourth"_s});
}

// At the width it asks for, a label is as tall as its lines laid out there, whatever its text.
TEST(ServerTextTest, ALabelsSizeHintIsAsTallAsItsLinesAtThatWidth)
{
    const QStringList texts{u"Plan"_s,
                            QString(),
                            u"\n"_s,
                            u"first\nsecond\n\nfourth"_s,
                            HostileText::longTitle(),
                            HostileText::longWord(),
                            HostileText::arabic(),
                            HostileText::ampersand(),
                            HostileText::emoji(),
                            HostileText::mixed()};
    for (const int maxLines : {ClampedLabel::unlimited, 1, 2}) {
        for (const QString& text : texts) {
            ClampedLabel label(maxLines);
            label.setWordWrap(true);
            label.setText(text);
            const QSize hint = label.sizeHint();
            // A label without text still takes the height of one line, hence the lower bound of 1.
            // The expected height adds no margins, so it holds as long as the label has none above
            // or below.
            const int lines = std::max(1, int(label.linesFor(hint.width()).size()));
            EXPECT_EQ(hint.height(), label.fontMetrics().lineSpacing() * lines)
                << maxLines << " " << text.left(30).toStdString();
        }
    }
}

// A label holding only a right-to-left name starts where the page's labels start, beside what
// it labels, not at the far end of its room: the name reads from the right within its own run.
TEST(ServerTextTest, ALabelStartsOnThePagesSideWhateverItsTextsDirection)
{
    for (const QString& text :
         {HostileText::arabic(), HostileText::hebrew(), HostileText::ampersand()}) {
        for (const Qt::LayoutDirection page : {Qt::LeftToRight, Qt::RightToLeft}) {
            // Made without a parent, so the loop has to delete it.
            QLabel* label = FormLook::plain(text);
            label->setLayoutDirection(page);
            label->resize(600, 40);
            const auto [left, right] = inkedColumns(*label);
            // Fails for a blank label, whose span would otherwise pass or fail the checks below by
            // accident.
            ASSERT_LE(left, right);
            // The label is 600 wide and the names are short. A name drawn wholly in the left half
            // starts on the left, and one wholly in the right half starts on the right.
            if (page == Qt::LeftToRight)
                EXPECT_LT(right, 300) << text.toStdString();
            else
                EXPECT_GT(left, 300) << text.toStdString();
            delete label;
        }
    }
}

// The names of a header in a line of ours share its width: a long computer's name leaves the
// folder's name shown, and two long names each keep a part.
TEST(ServerTextTest, NamesInASectionHeaderShareItsWidth)
{
    SectionBox box{QString()};
    box.resize(400, 80);
    box.setHeader(u"%1 / %2"_s, {HostileText::longTitle(), u"Photos"_s});
    const QString shown = box.shownHeader();
    // The short name stays whole, in the form isolated gives it, so the ellipsis checked next must
    // come from the long title.
    EXPECT_TRUE(shown.endsWith(isolated(u"Photos"_s))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(box.fontMetrics().horizontalAdvance(shown), 400);

    box.setHeader(u"%1 / %2"_s, {HostileText::longTitle(), HostileText::longWord()});
    const QString both = box.shownHeader();
    // With two long names neither may use up the width: a piece of each has to survive the
    // cutting.
    EXPECT_TRUE(both.contains(u"Weekly garden"_s)) << both.toStdString();
    EXPECT_TRUE(both.contains(u"buildserver"_s)) << both.toStdString();
    // The cut affects just what is shown; header still returns the full text with both names.
    EXPECT_EQ(box.header(),
              composed(u"%1 / %2"_s, {HostileText::longTitle(), HostileText::longWord()}));
}

// A wrapped label keeps the indentation its lines start with, as a routine's steps have.
TEST(ServerTextTest, AWrappedLabelKeepsItsIndentation)
{
    QLabel* label = FormLook::plain(u"Every morning:\n    1. water the beds\n\tthen rest   "_s);
    // The cast is unchecked: it relies on FormLook::plain making a ClampedLabel, and another kind
    // of label would make the call below undefined.
    auto* clamped = static_cast<ClampedLabel*>(label);
    // Four leading spaces and a leading tab are kept, while the three spaces at the end of the
    // last line are dropped.
    EXPECT_EQ(clamped->linesFor(400),
              (QStringList{u"Every morning:"_s, u"    1. water the beds"_s, u"\tthen rest"_s}));
    delete label;
}

TEST(ServerTextTest, ControlsShowAnAmpersandAsWritten)
{
    Page page(HostileText::ampersand());
    // Qt takes a single ampersand in a button's text as the mark of a shortcut key and hides it.
    // Doubled, it is drawn as one, so "R&&D" reads as R&D.
    EXPECT_EQ(page.window.findChild<QCheckBox*>(u"check"_s)->text(), u"R&&D"_s);
    EXPECT_EQ(page.window.findChild<QPushButton*>(u"button"_s)->text(), u"R&&D"_s);
    auto* section = page.window.findChild<SectionBox*>();
    EXPECT_EQ(section->title(), u"R&&D"_s);
    section->setHeader(u"A&B"_s);
    EXPECT_EQ(section->title(), u"A&&B"_s);
    // The title holds the doubled form for Qt, while header gives back the text as it was set.
    EXPECT_EQ(section->header(), u"A&B"_s);
}

// Given the width it asks for, a short text is shown whole: cutting is for a page too narrow.
TEST(ServerTextTest, ShortTextAtTheWidthItAsksForIsShownWhole)
{
    const QStringList names{u"Ilinca"_s,    u"Dana"_s,          u"New folder"_s, u"Upload"_s,
                            u"notes.txt"_s, u"scan-1517.pdf"_s, u"R&D"_s,        u"Wolf"_s};
    for (const QString& name : names) {
        for (const qreal scale : {1.0, 1.15}) {
            for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
                // Text widths change with scale and weight, so a hint measured with a font other
                // than the control's own could come out too narrow and cut the name.
                const QFont font = Look::scaled(QApplication::font(), scale, weight);
                const std::string shown = name.toStdString() + " at " + std::to_string(scale) +
                                          " weight " + std::to_string(int(weight));

                ClampedLabel label(ClampedLabel::unlimited);
                label.setWordWrap(true);
                label.setFont(font);
                label.setText(name);
                const QMargins margins = label.contentsMargins();
                // The size hint includes the margins but linesFor takes the width left for the
                // text, so they are taken off first.
                EXPECT_EQ(
                    label.linesFor(label.sizeHint().width() - margins.left() - margins.right()),
                    QStringList{name})
                    << shown;

                PlainButton button(name);
                PlainButton withSymbol(name);
                withSymbol.setIcon(symbol(u"folder"_s));
                PlainButton link(name);
                link.setIcon(symbol(u"folder"_s));
                Look::makeBorderless(link);
                PlainCheckBox box(name);
                DisclosureButton disclosure(u"disclosure"_s, name, false);
                // The font must be set before the hint is read, and polishing applies the style
                // first; a hint read earlier could belong to another look.
                for (QWidget* control : std::initializer_list<QWidget*>{&button, &withSymbol, &link,
                                                                        &box, &disclosure}) {
                    control->setFont(font);
                    control->ensurePolished();
                    control->resize(control->sizeHint());
                }
                // Compared with the form the controls hold, in which an ampersand is doubled, and
                // not with the bare name.
                for (const PlainButton* made : {&button, &withSymbol, &link})
                    EXPECT_EQ(made->shownText(), FormLook::asWritten(name)) << shown;
                EXPECT_EQ(box.shownText(), FormLook::asWritten(name)) << shown;
                EXPECT_EQ(disclosure.shownText(), FormLook::asWritten(name)) << shown;

                // Narrower than it asks, it is cut.
                link.resize(link.sizeHint().width() / 2, link.height());
                // At half its width the link must report a cut text. This shows that shownText
                // follows the real size, so the equal results above mean something.
                EXPECT_NE(link.shownText(), FormLook::asWritten(name)) << shown;
            }
        }
    }
}

TEST(ServerTextTest, ATooltipShowsMarkupAsWritten)
{
    const QString tip = FormLook::tip(u"Delete "_s + HostileText::link());
    EXPECT_FALSE(HostileText::holdsMarkup(tip)) << tip.toStdString();
    // Reads the tip as rich text, the way a tooltip does. The plain text that comes out is what a
    // person sees, and it must match the input, tags included.
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText(), u"Delete "_s + HostileText::link());
}

TEST(ServerTextTest, SelectableTextIsAsTallAsItsWrappedLines)
{
    SelectableText text(HostileText::longWord());
    EXPECT_EQ(text.text(), HostileText::longWord());
    // More than three line spacings at width 200 means that the word was wrapped and that the
    // height counts the wrapped lines.
    EXPECT_GT(text.heightForWidth(200), 3 * text.fontMetrics().lineSpacing());
    EXPECT_LT(text.minimumSizeHint().width(), 100);
    text.setText(u"one line"_s);
    // The same widget held the long word before, so its height must be worked out anew. Less than
    // two line spacings means one line, with some room left for margins.
    EXPECT_LT(text.heightForWidth(400), 2 * text.fontMetrics().lineSpacing());
    // Given the width it asks for, a short value stays on one line.
    for (const QString& value : {u"ada@example.com"_s, u"2.50$ of 10.00$ \u00b7 resets \u2014"_s,
                                 HostileText::ampersand(), HostileText::arabic()}) {
        text.setText(value);
        EXPECT_LT(text.heightForWidth(text.sizeHint().width()),
                  2 * text.fontMetrics().lineSpacing())
            << value.toStdString();
    }
}

// Each paragraph starts on the side its own writing starts from, a line of ours that begins with
// a right-to-left name on ours, and all of it is selected and copied as it was given.
TEST(ServerTextTest, SelectableTextReadsEachParagraphInItsOwnDirection)
{
    // Four paragraphs, numbered from 0: a Latin one, an Arabic name, a Hebrew name, and a composed
    // line that begins with the Arabic name.
    const QString text = u"Garden notes\n"_s + HostileText::arabic() + u"\n"_s +
                         HostileText::hebrew() + u"\n"_s +
                         composed(u"%1 · Online"_s, {HostileText::arabic()});
    SelectableText shown(text);
    shown.resize(500, shown.heightForWidth(500));
    shown.show();
    QApplication::processEvents();
    const QTextDocument& document = shown.document();
    // Stops the test here if the paragraphs are not as expected, since the lookups below go by
    // number.
    ASSERT_EQ(document.blockCount(), 4);
    const auto lineSpan = [&](int block) {
        const QTextBlock found = document.findBlockByNumber(block);
        // The natural rectangle covers just the text and not the full width of the line, so its
        // edges tell which side the paragraph starts on.
        const QRectF line = found.layout()->lineAt(0).naturalTextRect();
        return std::pair{line.left(), line.right()};
    };
    // Paragraph 3 begins with an Arabic name yet must run from left to right: the name is not to
    // decide the direction of the line around it.
    for (const int leftToRight : {0, 3}) {
        EXPECT_EQ(document.findBlockByNumber(leftToRight).textDirection(), Qt::LeftToRight);
        EXPECT_LT(lineSpan(leftToRight).first, 5) << leftToRight;
        EXPECT_LT(lineSpan(leftToRight).second, 495) << leftToRight;
    }
    for (const int rightToLeft : {1, 2}) {
        EXPECT_EQ(document.findBlockByNumber(rightToLeft).textDirection(), Qt::RightToLeft);
        // The widget is 500 wide, so a right edge beyond 495 means that the line starts at the
        // right side.
        EXPECT_GT(lineSpan(rightToLeft).second, 495) << rightToLeft;
    }
    shown.selectAll();
    // Qt's text documents separate paragraphs with a character of their own, so the copied text
    // must have its newlines put back.
    EXPECT_EQ(shown.selectedText(), text);
}

// A refusal at the top of a long form is brought into view where the person pressed.
TEST(ServerTextTest, AProblemThatAppearsIsScrolledIntoView)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* problem = new Problem;
    column->addWidget(problem);
    auto* tall = new QWidget;
    // Ten times the height of the area, so the top of the page is out of view once it is scrolled
    // to the end.
    tall->setMinimumHeight(3000);
    column->addWidget(tall);
    area.setWidget(page);
    area.resize(400, 300);
    area.show();
    QApplication::processEvents();
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());

    problem->setText(u"This skill could not be saved."_s);
    // Two rounds of events, so that a step scheduled during the first can still run before the
    // position is read.
    QApplication::processEvents();
    QApplication::processEvents();
    // The problem's rectangle in the viewport's coordinates. It must lie wholly inside, so a
    // message that is half visible does not pass.
    const QRect shown(problem->mapTo(area.viewport(), QPoint(0, 0)), problem->size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown));
}

} // namespace ServerTextTestLocal
