#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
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

} // namespace RowsInSightTestLocal
