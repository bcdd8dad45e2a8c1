#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace SheetSizeTestLocal {

namespace {

// A page that asks for more room than any screen has.
QWidget* hugePage()
{
    auto* page = new QWidget;
    page->setMinimumSize(3000, 2400);
    return page;
}

QRect available(const QWidget& over)
{
    return over.screen()->availableGeometry();
}

} // namespace

TEST(SheetSizeTest, ASheetOpensWithinTheScreensAvailableArea)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    struct Case
    {
        const char* name;
        QSize asked;
    };
    for (const Case& item : {Case{"given", QSize(5000, 5000)}, Case{"preferred", QSize()}}) {
        // Preferring its least size, which is larger than the screen.
        QWidget* content = hugePage();
        SheetHost* sheet = SheetHost::present(content, u"Sheet"_s, &window, item.asked);
        QApplication::processEvents();
        EXPECT_TRUE(available(window).contains(sheet->frameGeometry())) << item.name;
        EXPECT_LE(sheet->width(), available(window).width()) << item.name;
        EXPECT_LE(sheet->height(), available(window).height()) << item.name;
        sheet->dismiss();
    }
}

TEST(SheetSizeTest, ASheetOpensAtItsSizeAndShrinksToTheLeastSizeWhateverItsContent)
{
    QWidget window;
    window.show();
    // A page with a large least size of its own still leaves the sheet resizable: it scrolls.
    auto* content = scrolling(hugePage());
    SheetHost* sheet = SheetHost::present(content, u"Sheet"_s, &window, QSize(540, 525));
    QApplication::processEvents();
    EXPECT_EQ(sheet->size(), QSize(540, 525).boundedTo(available(window).size()));
    EXPECT_EQ(sheet->minimumSize(), SheetHost::smallest());
    EXPECT_EQ(sheet->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    sheet->resize(SheetHost::smallest());
    QApplication::processEvents();
    EXPECT_EQ(sheet->size(), SheetHost::smallest());
    const QRect shown(content->mapTo(sheet, QPoint(0, 0)), content->size());
    EXPECT_TRUE(sheet->rect().contains(shown));
    sheet->dismiss();
}

TEST(SheetSizeTest, FittingNeverGoesBelowTheLeastSize)
{
    EXPECT_EQ(SheetHost::fitted(QSize(10, 10), nullptr), SheetHost::smallest());
    EXPECT_EQ(SheetHost::fitted(QSize(400, 900), nullptr).width(), 400);
}

} // namespace SheetSizeTestLocal
