/*
 * Builds visual widgets from JSON specs written inline, shows them, clicks their controls and
 * reads back labels, visibility, grid cells and block state. Most tests go through Shown, which
 * wraps block text in a whole spec, parses it with record() and looks up widgets by object name.
 * Those names and the exact texts are therefore part of what the tests pin down. Widgets found
 * through a Shown belong to its view and die with it at the end of the scope. A QApplication must
 * exist before the tests run, since they create widgets and use the clipboard.
 */
#include "app/conversation/blocks/VisualBlockWidget.h"
#include "app/conversation/blocks/CalloutBlockWidget.h"
#include "app/conversation/blocks/CopyBlockWidget.h"
#include "app/conversation/blocks/QuizBlockWidget.h"
#include "app/conversation/blocks/TableBlockWidget.h"
#include "app/conversation/blocks/TabsBlockWidget.h"
#include "app/conversation/blocks/VisualBlocksWidget.h"
#include "app/conversation/blocks/VisualChartWidget.h"
#include "app/conversation/blocks/VisualViewWidget.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Malformed JSON fails the running test but still gives a record, made from an empty object, so
// the test carries on. A well-formed array also ends as an empty object, and without a failure.
Record record(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // EXPECT rather than ASSERT, because ASSERT leaves the function with a plain return and this
    // one has to return a Record.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return Record(document.object());
}

// A visual with one block, shown so that blocks see themselves come on screen.
struct Shown
{
    // The block text is pasted between the brackets of a blocks array, so several blocks separated
    // by commas work too. The joined QByteArray is a temporary that lives until the view is
    // initialized, long enough for record() to read it.
    explicit Shown(const char* block, VisualView::Choose choose = {})
        : view(record((QByteArray(R"({"blocks":[)") + block + "]}").constData()), std::move(choose))
    {
        view.resize(600, 400);
        // isVisible() is true only when a widget and its ancestors have been shown, so every
        // visibility check made through Shown depends on this call.
        view.show();
    }

    // value(0) gives a null pointer when the list has no blocks, where operator[] would be out of
    // range.
    VisualBlockWidget* block() const { return view.blocks()->blocks().value(0); }
    template <typename T> T find(const char* name) const
    {
        // Searches the whole tree below the view, nested blocks included, and gives null when no
        // widget has both this type and this object name.
        return view.findChild<T>(QLatin1String(name));
    }

    VisualViewWidget view;
};

// The title shows only when it has text, so an empty string hides it just as a missing key does.
// Both widgets are dereferenced without a null check, so they must exist in every view and only
// change their visibility.
TEST(VisualViewWidgetTest, TitleBlocksAndLiveNote)
{
    const struct
    {
        const char* spec;
        bool title;
        // True when the spec holds a {{ template, an input block or an fn key. The last row shows
        // that neither the place nor the value matters: its fn is null and lies outside the
        // blocks.
        bool note;
    } rows[] = {
        {R"({"title":"Sales","blocks":[{"type":"text","text":"a"}]})", true, false},
        {R"({"title":"","blocks":[]})", false, false},
        {R"({"title":"T"})", true, false},
        {R"({"blocks":[{"type":"text","text":"{{x}}"}]})", false, true},
        {R"({"blocks":[{"type":"input","kind":"toggle","label":"on"}]})", false, true},
        {R"({"note":{"fn":null}})", false, true},
    };
    for (const auto& row : rows) {
        VisualViewWidget view(record(row.spec), {});
        view.show();
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("visual-title"))->isVisible(), row.title)
            << row.spec;
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("visual-live-note"))->isVisible(),
                  row.note)
            << row.spec;
    }
}

// Types match by exact case, so "Text" is as unknown as a block with no type at all. Such blocks
// keep their place in the list but are hidden, which keeps the index in the list equal to the
// index in the spec.
TEST(VisualViewWidgetTest, BlocksOfNoKnownTypeTakeNoRoom)
{
    Shown shown(R"({"type":"Text","text":"x"}, {"type":"text","text":"y"}, {"text":"z"})");
    const QList<VisualBlockWidget*> blocks = shown.view.blocks()->blocks();
    // ASSERT stops the test here on a wrong size, because the lines below index the list directly.
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_FALSE(blocks[0]->isVisible());
    EXPECT_EQ(blocks[0]->content(), nullptr);
    EXPECT_TRUE(blocks[1]->isVisible());
    EXPECT_FALSE(blocks[2]->isVisible());
    EXPECT_EQ(shown.view.findChildren<QWidget*>(QStringLiteral("block-text")).size(), 1);
}

// Null stands for both kinds of refusal: text that parses but is an array, and text that doesn't
// parse at all.
TEST(VisualViewWidgetTest, FromJsonRefusesWhatIsNoObject)
{
    EXPECT_EQ(VisualViewWidget::fromJson("[1]", {}), nullptr);
    EXPECT_EQ(VisualViewWidget::fromJson("{", {}), nullptr);
    // The unique_ptr takes over the returned widget, which has no parent widget in this test to
    // delete it.
    std::unique_ptr<VisualViewWidget> view(
        VisualViewWidget::fromJson(R"({"title":"T","blocks":[]})", {}));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->spec().text(QStringLiteral("title")), QStringLiteral("T"));
}

// A QLabel left on automatic format would draw "<b>Hi</b>" as bold text. The plain text format
// keeps the tags visible as typed.
TEST(VisualBlockWidgetTest, TextShowsMarkupOfRecordsAsTyped)
{
    Shown shown(R"({"type":"callout","title":"<b>Hi</b>","text":"x","tone":"tip"})");
    auto* callout = shown.find<CalloutBlockWidget*>("block-callout");
    ASSERT_NE(callout, nullptr);
    // The fill is the colour of the tip tone at 15 per cent opacity. QColor keeps 16 bits per
    // channel, so 0.15 is stored as 9830, while an 8-bit alpha of 38 would become 9766 and compare
    // unequal. Hence setAlphaF here.
    QColor tip(0xaf, 0x52, 0xde);
    tip.setAlphaF(0.15f);
    EXPECT_EQ(callout->fill(), tip);
    const QList<QLabel*> labels = callout->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    // Relies on the title label being the first label found in the callout, ahead of the one for
    // the text.
    EXPECT_EQ(labels.first()->text(), QStringLiteral("<b>Hi</b>"));
    EXPECT_EQ(labels.first()->textFormat(), Qt::PlainText);
}

// Runs once with a label of its own and once without, where the button falls back to "Copy". After
// the first click it reads "Copied" for good, yet each further click still copies.
TEST(VisualBlockWidgetTest, CopyFillsTheClipboardAndKeepsSayingCopied)
{
    for (const char* block : {R"({"type":"copy","text":"npm i","label":"Take it"})",
                              R"({"type":"copy","text":"npm i"})"}) {
        Shown shown(block);
        auto* copy = shown.find<CopyBlockWidget*>("block-copy");
        ASSERT_NE(copy, nullptr);
        // The expected label is worked out from the row itself: only the first block contains
        // "Take".
        const QString label = QString::fromUtf8(block).contains(QLatin1String("Take"))
                                  ? QStringLiteral("Take it")
                                  : QStringLiteral("Copy");
        EXPECT_EQ(copy->button()->text(), label);
        // Both rows copy the same text, so without this the check after the click could pass on
        // what the previous row left behind.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        copy->button()->click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("npm i"));
        EXPECT_EQ(copy->button()->text(), QStringLiteral("Copied"));
        QApplication::clipboard()->setText(QStringLiteral("again"));
        copy->button()->click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("npm i"));
        EXPECT_EQ(copy->button()->text(), QStringLiteral("Copied"));
    }
}

// Reads the icon names from the "symbol" property of the buttons, in option order. A button
// without that property adds an empty string, so the list has one entry per option.
QStringList symbols(const QuizBlockWidget* quiz, int question)
{
    QStringList all;
    for (const QPushButton* button : quiz->options(question))
        all.append(button->property("symbol").toString());
    return all;
}

// Options count from 0, so the right answer of the first question, 1, is "4". Clicking "5" at
// index 2 puts the cross there and the tick at index 1, and leaves index 0 a circle.
TEST(VisualBlockWidgetTest, QuizAnswerIsFinal)
{
    Shown shown(R"({"type":"quiz","questions":[
        {"question":"2+2?","options":["3","4","5"],"answer":1,"explanation":"Four."},
        {"question":"Sky?","options":["blue","green"],"answer":0}]})");
    auto* quiz = shown.find<QuizBlockWidget*>("block-quiz");
    ASSERT_NE(quiz, nullptr);
    const QString circle = QStringLiteral("circle");
    const QString tick = QStringLiteral("checkmark.circle.fill");
    const QString cross = QStringLiteral("xmark.circle.fill");
    auto* explanation = quiz->findChild<QLabel*>(QStringLiteral("quiz-explanation"));
    ASSERT_NE(explanation, nullptr);
    EXPECT_FALSE(explanation->isVisible());
    EXPECT_EQ(symbols(quiz, 0), (QStringList{circle, circle, circle}));

    quiz->options(0)[2]->click();
    EXPECT_EQ(symbols(quiz, 0), (QStringList{circle, tick, cross}));
    EXPECT_TRUE(explanation->isVisible());
    // Every option of the question is locked, not just the clicked one.
    for (QPushButton* button : quiz->options(0))
        EXPECT_FALSE(button->isEnabled());
    // A disabled button ignores clicks; the first answer stays.
    quiz->options(0)[1]->click();
    EXPECT_EQ(symbols(quiz, 0), (QStringList{circle, tick, cross}));
    // The state keeps the index of the option clicked first, 2, and neither the right one nor the
    // later click.
    EXPECT_EQ(shown.block()->state().answers.value(0), 2);

    // The other question is untouched until answered, then shows only its tick.
    EXPECT_EQ(symbols(quiz, 1), (QStringList{circle, circle}));
    // Option 0 is the right answer here, so the click brings a tick and no cross.
    quiz->options(1)[0]->click();
    EXPECT_EQ(symbols(quiz, 1), (QStringList{tick, circle}));
}

// The buttons stay usable after a press, unlike quiz options, so pressing "Plain" twice reports it
// twice. QPushButton reads & as a shortcut mark, but the callback must still receive "Salt &
// pepper" as the spec has it.
TEST(VisualBlockWidgetTest, ChoicesCallChooseOncePerPressWithTheExactText)
{
    // Declared before the view, so that it outlives the callback that holds a reference to it.
    QStringList chosen;
    Shown shown(R"({"type":"choices","prompt":"Pick","options":["Salt & pepper","Plain"]})",
                [&chosen](const QString& text) { chosen.append(text); });
    const QList<QPushButton*> buttons =
        shown.view.findChildren<QPushButton*>(QStringLiteral("choice"));
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Salt & pepper")});
    buttons[1]->click();
    buttons[1]->click();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("Salt & pepper"), QStringLiteral("Plain"),
                                   QStringLiteral("Plain")}));
}

// The expected text is tested as a pointer, so a refused input is nullptr; an empty string would
// count as a text to be shown.
struct NumberRow
{
    const char* block;
    // Empty when the input is refused.
    const char* shown;
};

// A number line as read, without the isolates around the label and the value.
QString read(const QLabel& line)
{
    // Works on a copy because remove() edits the string in place.
    return QString(line.text()).remove(QChar(0x2068)).remove(QChar(0x2069));
}

// An input is accepted only with a numeric value inside its range, a step above 0 and, where both
// ends are given, min below max. A plain input may leave the ends out, but a slider needs both. So
// value 11 with max 10 is refused, and so are the string "5" and the empty range from 5 to 5.
TEST(VisualBlockWidgetTest, NumberInputsShowTheirValueOrRefuseBadNumbers)
{
    const NumberRow rows[] = {
        {R"({"type":"input","label":"N","value":5})", "N: 5"},
        {R"({"type":"input","label":"Rate","unit":"%","value":2.5,"min":0,"max":10})",
         "Rate (%): 2.5"},
        {R"({"type":"input","kind":"slider","label":"S","value":5,"min":0,"max":10})", "S: 5"},
        {R"({"type":"input","kind":"slider","label":"S","value":5,"max":10})", nullptr},
        {R"({"type":"input","label":"N","value":"5"})", nullptr},
        {R"({"type":"input","label":"N","value":5,"step":0})", nullptr},
        {R"({"type":"input","label":"N","value":5,"step":-1})", nullptr},
        {R"({"type":"input","label":"N","value":5,"min":5,"max":5})", nullptr},
        {R"({"type":"input","label":"N","value":11,"max":10})", nullptr},
        {R"({"type":"input","label":"N"})", nullptr},
    };
    for (const NumberRow& row : rows) {
        Shown shown(row.block);
        auto* number = shown.find<QLabel*>("input-number");
        auto* invalid = shown.find<QLabel*>("input-invalid");
        // Just one of the two labels exists for a block: the number when the input is accepted,
        // the message when it is refused.
        if (row.shown) {
            ASSERT_NE(number, nullptr) << row.block;
            EXPECT_EQ(read(*number), QLatin1String(row.shown)) << row.block;
            EXPECT_EQ(invalid, nullptr);
        } else {
            EXPECT_EQ(number, nullptr) << row.block;
            ASSERT_NE(invalid, nullptr) << row.block;
            // Only the end is compared, since the message begins with the input's caption.
            EXPECT_TRUE(
                invalid->text().endsWith(QLatin1String(": this input's numbers are invalid.")))
                << row.block;
        }
    }
}

// From 9 a step of 2 would reach 11, so the value stops at 10 and a second press leaves it there.
// Going down counts from the stopped value: 10, 8, 6.
TEST(VisualBlockWidgetTest, StepperStaysInItsRangeAndReturnsToTheSpecValueWhenShownAgain)
{
    Shown shown(R"({"type":"input","label":"N","value":9,"min":0,"max":10,"step":2})");
    auto* up = shown.find<QToolButton*>("input-increment");
    auto* down = shown.find<QToolButton*>("input-decrement");
    auto* number = shown.find<QLabel*>("input-number");
    up->click();
    EXPECT_EQ(read(*number), QStringLiteral("N: 10"));
    up->click();
    EXPECT_EQ(shown.block()->state().number, 10);
    down->click();
    down->click();
    EXPECT_EQ(read(*number), QStringLiteral("N: 6"));
    // Hiding and showing the view is what drops the 6 and brings back the 9 of the spec; the block
    // itself is not rebuilt by the test.
    shown.view.hide();
    shown.view.show();
    EXPECT_EQ(read(*number), QStringLiteral("N: 9"));
}

// A select starts with its value, or with the first option when there is none. A value outside the
// options stays in the state while the combo box selects nothing: "z" is kept although the index
// is -1.
TEST(VisualBlockWidgetTest, ToggleAndSelectStartFromTheSpec)
{
    const struct
    {
        const char* block;
        const char* option;
        // -1 is what QComboBox reports when no item is current.
        int index;
    } selects[] = {
        {R"({"type":"input","kind":"select","label":"L","value":"b","options":["a","b"]})", "b", 1},
        {R"({"type":"input","kind":"select","label":"L","options":["a","b"]})", "a", 0},
        {R"({"type":"input","kind":"select","label":"L"})", "", -1},
        {R"({"type":"input","kind":"select","label":"L","value":"z","options":["a"]})", "z", -1},
    };
    for (const auto& row : selects) {
        Shown shown(row.block);
        auto* picker = shown.find<QComboBox*>("input-select");
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(shown.block()->state().option, QLatin1String(row.option)) << row.block;
        EXPECT_EQ(picker->currentIndex(), row.index) << row.block;
    }
    Shown on(R"({"type":"input","kind":"toggle","label":"Dark","value":true})");
    EXPECT_TRUE(on.find<QCheckBox*>("input-toggle")->isChecked());
    EXPECT_EQ(on.find<QCheckBox*>("input-toggle")->text(), QStringLiteral("Dark"));
    // Only the JSON value true switches a toggle on; the string "yes" leaves it off.
    Shown off(R"({"type":"input","kind":"toggle","label":"Dark","value":"yes"})");
    EXPECT_FALSE(off.find<QCheckBox*>("input-toggle")->isChecked());
}

// Rows are neither padded nor cut to the header: under two columns, rows of three and one cells
// keep 3 and 1. A row that is no array removes all rows, the good one included, while the header
// stays.
TEST(VisualBlockWidgetTest, TableKeepsHeaderAndDividerAndEachRowsOwnWidth)
{
    const struct
    {
        const char* block;
        int headerCells;
        QList<int> rowCells;
    } rows[] = {
        {R"({"type":"table","columns":["A","B"],"rows":[["1","2","3"],["x"]]})", 2, {3, 1}},
        {R"({"type":"table","columns":["A","B"],"rows":[["1"],"bad"]})", 2, {}},
        {R"({"type":"table"})", 0, {}},
    };
    for (const auto& row : rows) {
        Shown shown(row.block);
        auto* table = shown.find<TableBlockWidget*>("block-table");
        ASSERT_NE(table, nullptr);
        QGridLayout* grid = table->grid();
        EXPECT_NE(table->findChild<QWidget*>(QStringLiteral("table-divider")), nullptr);
        // Counts the filled positions of one grid line. itemAtPosition() gives null for an empty
        // one, and the comparison adds 0 or 1.
        const auto cellsIn = [grid](int line) {
            int cells = 0;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells += grid->itemAtPosition(line, c) != nullptr;
            return cells;
        };
        EXPECT_EQ(cellsIn(0), row.headerCells) << row.block;
        QList<int> rowCells;
        for (int line = 2; line < grid->rowCount(); ++line)
            rowCells.append(cellsIn(line));
        EXPECT_EQ(rowCells, row.rowCells) << row.block;
    }
}

// State belongs to the position of a block, not to its content. After the new spec the first block
// still says "Copied" though its text went from "one" to "two", and the second tab stays open with
// its inner copy block still marked as copied.
TEST(VisualBlockWidgetTest, StateStaysWithThePositionWhenTheSpecChanges)
{
    VisualViewWidget view(record(R"({"blocks":[
        {"type":"copy","text":"one"},
        {"type":"tabs","tabs":[{"label":"A","blocks":[{"type":"text","text":"a"}]},
                               {"label":"B","blocks":[{"type":"copy","text":"b"}]}]}]})"),
                          {});
    view.show();
    view.findChild<CopyBlockWidget*>()->button()->click();
    auto* tabs = view.findChild<TabsBlockWidget*>();
    // The content of the new tab has to be in place as soon as this returns, because shown() is
    // read straight after it.
    tabs->bar()->setCurrentIndex(1);
    ASSERT_NE(tabs->shown(), nullptr);
    tabs->shown()->findChild<CopyBlockWidget*>()->button()->click();

    view.setSpec(record(R"({"title":"Changed","blocks":[
        {"type":"copy","text":"two"},
        {"type":"tabs","tabs":[{"label":"A2","blocks":[]},
                               {"label":"B2","blocks":[{"type":"copy","text":"b2"}]}]}]})"));
    const QList<VisualBlockWidget*> blocks = view.blocks()->blocks();
    EXPECT_TRUE(blocks[0]->state().copied);
    EXPECT_EQ(blocks[0]->findChild<CopyBlockWidget*>()->button()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(blocks[1]->state().tab, 1);
    // Looked up again, because the new spec may have replaced the widget that the old pointer
    // refers to.
    tabs = view.findChild<TabsBlockWidget*>();
    EXPECT_EQ(tabs->bar()->tabText(1), QStringLiteral("B2"));
    EXPECT_EQ(tabs->bar()->currentIndex(), 1);
    auto* inner = tabs->shown()->findChild<CopyBlockWidget*>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->button()->text(), QStringLiteral("Copied"));
}

// The tab bar is built even for an empty list and keeps its accessible name, while shown() is null
// because no tab can be current.
TEST(VisualBlockWidgetTest, TabsWithoutTabsDrawOnlyTheControl)
{
    Shown shown(R"({"type":"tabs","tabs":[]})");
    auto* tabs = shown.find<TabsBlockWidget*>("block-tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->bar()->count(), 0);
    EXPECT_EQ(tabs->shown(), nullptr);
    EXPECT_EQ(tabs->bar()->accessibleName(), QStringLiteral("Tab"));
}

// What counts is whether the series yield points. Values need labels to pair with, so [1] alone
// gives the note, while the same values with the label "a" are plotted. Scatter points bring their
// own x and need no labels, and two equal labels don't stop a pie.
TEST(VisualBlockWidgetTest, ChartsWithoutPointsShowTheNote)
{
    const struct
    {
        const char* block;
        bool plotted;
    } rows[] = {
        {R"({"type":"chart","title":"T","series":[]})", false},
        {R"({"type":"chart","series":[{"values":[1]}]})", false},
        {R"({"type":"chart","labels":["a"],"series":[{"values":[1]}]})", true},
        {R"({"type":"chart","kind":"pie","labels":["a","a"],"series":[{"values":[1,2]}]})", true},
        {R"({"type":"chart","kind":"area","labels":["a","b"],"series":[{"name":"x","values":[1,2]},{"name":"y","values":[3,4]}]})",
         true},
        {R"({"type":"chart","kind":"scatter","series":[{"points":[[1,2]]}]})", true},
        {R"({"type":"chart","kind":"line","labels":["a","b"],"series":[{"values":[1,2]}]})", true},
    };
    for (const auto& row : rows) {
        Shown shown(row.block);
        auto* chart = shown.find<VisualChartWidget*>("block-chart");
        ASSERT_NE(chart, nullptr);
        auto* note = shown.find<QLabel*>("chart-empty");
        // The chart object and the note exclude each other: chart() is null exactly when the note
        // exists.
        EXPECT_EQ(chart->chart() != nullptr, row.plotted) << row.block;
        EXPECT_EQ(note == nullptr, row.plotted) << row.block;
        if (note) {
            EXPECT_EQ(note->text(),
                      QStringLiteral("This chart is calculated from formulas or a file."));
        }
    }
}

} // namespace
