#include "app/kit/ShowWithParent.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// A row added to a shown column and shown leaves the rows already there where they are until the
// column is laid out next; shown on its own, it would lay the column out at once.
TEST(ShowWithParentTest, LeavesTheLayoutAboveForItsNextPass)
{
    QWidget column;
    auto* rows = new QVBoxLayout(&column);
    auto* first = new QLabel(QStringLiteral("First row"));
    rows->addWidget(first);
    column.resize(300, 200);
    column.show();
    QApplication::processEvents();
    const QRect placed = first->geometry();

    auto* added = new QLabel(QStringLiteral("Added row"));
    rows->addWidget(added);
    showWithParent(*added);
    EXPECT_TRUE(added->isVisible());
    EXPECT_EQ(first->geometry(), placed);

    QApplication::processEvents();
    EXPECT_NE(first->geometry(), placed);
    EXPECT_GT(added->height(), 0);
}
