#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"
#include "tests/support/Keys.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace RowsInSightTestLocal {

namespace {

// A window with a page that scrolls: a heading above a column of `count` rows, each as tall
// as `height` says.
struct Page
{
    explicit Page(
        int count, std::function<int(int)> height = [](int) { return 30; })
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QLabel(u"Heading"_s));
        rows = new RowsInSight(0);
        column->addWidget(rows);
        column->addStretch(1);
        QWidget* scrolled = scrolling(page);
        area = qobject_cast<QAbstractScrollArea*>(scrolled);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scrolled);
        window.resize(400, 600);
        window.show();
        rows->setRows(count, [height](int index) {
            auto* row = new QLabel(u"Row %1"_s.arg(index));
            row->setObjectName(u"row-%1"_s.arg(index));
            row->setFixedHeight(height(index));
            return row;
        });
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
    }

    QLabel* row(int index) const { return window.findChild<QLabel*>(u"row-%1"_s.arg(index)); }
    int made() const { return int(rows->findChildren<QLabel*>().size()); }
    QScrollBar& bar() const { return *area->verticalScrollBar(); }
    // Where a row is drawn, from the top of the scroll area's sight.
    int inSight(int index) const { return row(index)->mapTo(area->viewport(), QPoint()).y(); }

    QWidget window;
    RowsInSight* rows = nullptr;
    QAbstractScrollArea* area = nullptr;
};

// A toolbar button, a page of `count` rows of buttons (one more on every tenth row) and a button
// under the page, in an active window.
struct Keyboard
{
    explicit Keyboard(int count)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(button(u"toolbar"_s));
        auto* page = new QWidget;
        auto* rowsColumn = new QVBoxLayout(page);
        rowsColumn->addWidget(button(u"heading"_s));
        rows = new RowsInSight(0);
        rowsColumn->addWidget(rows);
        rowsColumn->addStretch(1);
        QWidget* scrolled = scrolling(page);
        area = qobject_cast<QAbstractScrollArea*>(scrolled);
        column->addWidget(scrolled, 1);
        column->addWidget(button(u"footer"_s));
        window.resize(400, 600);
        window.show();
        rows->setRows(count, [](int index) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->addWidget(button(u"row-%1"_s.arg(index)));
            if (index % 10 == 0)
                line->addWidget(button(u"row-%1-more"_s.arg(index)));
            row->setFixedHeight(30);
            return row;
        });
        Page::settle();
        Keys::activate(window);
    }

    static QPushButton* button(const QString& name)
    {
        auto* made = new QPushButton(name);
        made->setObjectName(name);
        return made;
    }

    // The names of the controls the focus goes through, pressing `key` until it is back on
    // `from`, or at most `presses` times.
    QStringList walk(const QString& from, Qt::Key key, int presses) const
    {
        window.findChild<QWidget*>(from)->setFocus();
        QStringList seen;
        for (int press = 0; press < presses; ++press) {
            Keys::press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* focused = Keys::focused();
            seen.append(focused ? focused->objectName() : u"(nothing)"_s);
            if (seen.last() == from)
                break;
        }
        return seen;
    }

    // What Tab goes through from the toolbar round to it again.
    static QStringList order(int count)
    {
        QStringList names{u"heading"_s};
        for (int index = 0; index < count; ++index) {
            names.append(u"row-%1"_s.arg(index));
            if (index % 10 == 0)
                names.append(u"row-%1-more"_s.arg(index));
        }
        names << u"footer"_s << u"toolbar"_s;
        return names;
    }

    QWidget window;
    RowsInSight* rows = nullptr;
    QAbstractScrollArea* area = nullptr;
};

} // namespace

TEST(RowsInSightTest, AShortListMakesEveryRow)
{
    const Page page(40);
    EXPECT_EQ(page.made(), 40);
    ASSERT_NE(page.row(39), nullptr);
    EXPECT_EQ(page.row(39)->height(), 30);
}

TEST(RowsInSightTest, ALongListMakesTheRowsNearSightAsItScrolls)
{
    Page page(5'000);
    // The page is as tall as all its rows.
    EXPECT_GE(page.bar().maximum(), 5'000 * 30 - 600);
    EXPECT_NE(page.row(0), nullptr);
    EXPECT_LT(page.made(), 200);
    EXPECT_EQ(page.row(4'999), nullptr);

    page.bar().setValue(page.bar().maximum());
    Page::settle();
    ASSERT_NE(page.row(4'999), nullptr);
    EXPECT_TRUE(page.row(4'999)->isVisible());
    EXPECT_EQ(page.row(0), nullptr);
    EXPECT_LT(page.made(), 200);
    // The last row ends where the page does.
    EXPECT_LE(page.inSight(4'999) + 30, page.area->viewport()->height());
}

TEST(RowsInSightTest, RowsInSightStayPutAsTheHeightsAboveThemBecomeKnown)
{
    // Rows far down are taller than the first ones the guess is made from.
    Page page(3'000, [](int index) { return index < 100 ? 20 : 50; });
    page.bar().setValue(page.bar().maximum() / 2);
    Page::settle();
    const int middle = [&] {
        for (int index = 0; index < 3'000; ++index)
            if (page.row(index) && page.inSight(index) >= 0)
                return index;
        return -1;
    }();
    ASSERT_GE(middle, 0);
    const int before = page.inSight(middle);

    // Scrolling up a little makes rows above, whose heights were guessed; the rows in sight
    // move by the scroll only.
    page.bar().setValue(page.bar().value() - 100);
    Page::settle();
    ASSERT_NE(page.row(middle), nullptr);
    EXPECT_EQ(page.inSight(middle), before + 100);
}

TEST(RowsInSightTest, APageAtItsEndStaysThereAsRowsTurnOutTaller)
{
    Page page(2'000, [](int index) { return index < 1'900 ? 20 : 60; });
    page.bar().setValue(page.bar().maximum());
    Page::settle();
    EXPECT_EQ(page.bar().value(), page.bar().maximum());
    ASSERT_NE(page.row(1'999), nullptr);
    EXPECT_LE(page.inSight(1'999) + 60, page.area->viewport()->height());
}

TEST(RowsInSightTest, NewRowsReplaceTheOldOnes)
{
    Page page(3'000);
    page.rows->setRows(2, [](int index) {
        auto* row = new QLabel(u"New %1"_s.arg(index));
        row->setObjectName(u"new-%1"_s.arg(index));
        return row;
    });
    Page::settle();
    EXPECT_EQ(page.row(0), nullptr);
    EXPECT_NE(page.window.findChild<QLabel*>(u"new-1"_s), nullptr);
    EXPECT_EQ(page.bar().maximum(), 0);
}

TEST(RowsInSightTest, RowsKeptAsTheyWereStayMadeWhereTheyAreAndTheRestAreMadeAnew)
{
    Page page(3'000, [](int index) { return index % 3 ? 20 : 70; });
    page.bar().setValue(page.bar().maximum() / 2);
    Page::settle();
    QLabel* kept = nullptr;
    for (int index = 0; index < 3'000 && !kept; ++index)
        if (page.row(index) && page.inSight(index) >= 0)
            kept = page.row(index);
    ASSERT_TRUE(kept);
    const QString name = kept->objectName();
    const int at = kept->mapTo(page.area->viewport(), QPoint()).y();

    page.rows->setRows(
        3'001,
        [](int index) {
            auto* row = new QLabel(u"New %1"_s.arg(index));
            row->setObjectName(u"new-%1"_s.arg(index));
            row->setFixedHeight(20);
            return row;
        },
        2'990);
    Page::settle();
    EXPECT_EQ(page.window.findChild<QLabel*>(name), kept);
    EXPECT_EQ(kept->mapTo(page.area->viewport(), QPoint()).y(), at);
    page.bar().setValue(page.bar().maximum());
    Page::settle();
    EXPECT_EQ(page.row(2'995), nullptr);
    EXPECT_NE(page.window.findChild<QLabel*>(u"new-3000"_s), nullptr);
}

TEST(RowsInSightTest, TabAndShiftTabGoThroughEveryRowInItsOrderAndShowIt)
{
    const QStringList order = Keyboard::order(154);
    QStringList back = order;
    std::reverse(back.begin(), back.end());
    back.removeFirst();
    back.append(u"toolbar"_s);
    // From the top of the page, and from its end scrolled back up (rows made late, and rows
    // far from the ones made first).
    for (const bool fromEnd : {false, true}) {
        Keyboard keyboard(154);
        if (fromEnd) {
            keyboard.area->verticalScrollBar()->setValue(
                keyboard.area->verticalScrollBar()->maximum());
            Page::settle();
            keyboard.area->verticalScrollBar()->setValue(0);
            Page::settle();
        }
        EXPECT_EQ(keyboard.walk(u"toolbar"_s, Qt::Key_Tab, 300), order) << fromEnd;
        EXPECT_EQ(keyboard.walk(u"toolbar"_s, Qt::Key_Backtab, 300), back) << fromEnd;
    }

    Keyboard keyboard(154);
    keyboard.walk(u"footer"_s, Qt::Key_Backtab, 1);
    QWidget* last = Keys::focused();
    ASSERT_EQ(last->objectName(), u"row-153"_s);
    const QRect shown(last->mapTo(keyboard.area->viewport(), QPoint()), last->size());
    EXPECT_TRUE(keyboard.area->viewport()->rect().contains(shown));
}

TEST(RowsInSightTest, TheFocusOfARowReplacedStaysOnTheRowAtItsPlace)
{
    struct Case
    {
        const char* what;
        int count;
        int unchanged;
        QString focused;
    };
    // Row 70 has the focus, scrolled to from the middle of the list, with rows above it made.
    const std::vector<Case> cases{
        {"all replaced", 154, 0, u"new-70"_s},
        {"replaced below a row made and kept", 154, 50, u"new-70"_s},
        {"fewer left", 20, 0, u"new-19"_s},
        {"none left", 0, 0, u"footer"_s},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.what);
        Keyboard keyboard(154);
        keyboard.area->verticalScrollBar()->setValue(50 * 30);
        Page::settle();
        ASSERT_TRUE(keyboard.rows->focusRow(70));
        Page::settle();
        ASSERT_EQ(Keys::focusedName(), "row-70");

        keyboard.rows->setRows(
            tried.count,
            [](int index) {
                auto* row = new QWidget;
                (new QHBoxLayout(row))->addWidget(Keyboard::button(u"new-%1"_s.arg(index)));
                row->setFixedHeight(30);
                return row;
            },
            tried.unchanged);
        EXPECT_EQ(Keys::focusedName(), tried.focused.toStdString());
        Page::settle();
        EXPECT_EQ(Keys::focusedName(), tried.focused.toStdString());
        // No row is left on the page but those the list holds.
        for (QWidget* row : keyboard.rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (row->objectName() == u"qt_rows_end"_s)
                continue;
            EXPECT_GE(keyboard.rows->indexOf(*row), 0)
                << row->findChild<QPushButton*>()->objectName().toStdString();
        }
    }
}

TEST(RowsInSightTest, AScreenReaderHearsEveryRowAndWhichOneHasTheFocus)
{
    Keyboard keyboard(154);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(keyboard.rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 154);
    QAccessibleInterface* farRow = list->child(120);
    ASSERT_TRUE(farRow);
    EXPECT_EQ(farRow->role(), QAccessible::ListItem);
    EXPECT_TRUE(farRow->state().offscreen);
    EXPECT_EQ(list->indexOfChild(farRow), 120);

    keyboard.walk(u"footer"_s, Qt::Key_Backtab, 1);
    QAccessibleInterface* focused = list->focusChild();
    ASSERT_TRUE(focused);
    EXPECT_EQ(list->indexOfChild(focused), 153);
    EXPECT_EQ(focused->object(), keyboard.rows->made(153));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Keys::focused())->parent(), focused);
}

} // namespace RowsInSightTestLocal
