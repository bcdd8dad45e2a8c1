#include "app/kit/NavigationStack.h"
#include "app/kit/PageHold.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace NavigationStackTestLocal {

class NavigationStackTest : public testing::Test
{
protected:
    NavigationStackTest()
    {
        stack.push(root, QStringLiteral("Computers"));
        stack.push(below, QStringLiteral("Studio"));
        stack.push(top, QStringLiteral("New Pi session"));
        stack.show();
    }

    QPushButton* back() const
    {
        return stack.findChild<QPushButton*>(QStringLiteral("navigation-back"));
    }

    NavigationStack stack;
    QWidget* root = new QWidget;
    QWidget* below = new QWidget;
    QWidget* top = new QWidget;
};

TEST_F(NavigationStackTest, BackWaitsWhileThePageOnTopIsHeldWhateverIsRetitled)
{
    // The hold may sit on a widget deep inside the page.
    auto* form = new QWidget(new QWidget(top));
    PageHold::of(form).setBusy(true);
    EXPECT_FALSE(back()->isEnabled());

    // A page below being renamed while the top one sends must not let the person leave.
    stack.setTitle(below, QStringLiteral("Studio (renamed)"));
    stack.setTitle(top, QStringLiteral("New Pi session"));
    EXPECT_FALSE(back()->isEnabled());
    back()->click();
    EXPECT_EQ(stack.depth(), 3);

    PageHold::of(form).setBusy(false);
    EXPECT_TRUE(back()->isEnabled());
    back()->click();
    EXPECT_EQ(stack.depth(), 2);
}

TEST_F(NavigationStackTest, OnlyThePageOnTopHoldsBackAndTheScreenMayStillLeave)
{
    PageHold::of(below).setUnsaved(true);
    EXPECT_TRUE(back()->isEnabled());
    back()->click();
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_FALSE(back()->isEnabled());

    // The screen's own decision (a discard, a removal) is not the person's Back.
    stack.back();
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.top(), root);
}

// A page held when it goes (a form closed after its secret was shown) holds nothing once gone.
TEST_F(NavigationStackTest, AHeldPageThatGoesReleasesBack)
{
    auto* form = new QWidget(top);
    PageHold::of(form).setBusy(true);
    ASSERT_FALSE(back()->isEnabled());
    delete form;
    QApplication::processEvents();
    EXPECT_TRUE(back()->isEnabled());
    back()->click();
    EXPECT_EQ(stack.depth(), 2);
}

} // namespace NavigationStackTestLocal
