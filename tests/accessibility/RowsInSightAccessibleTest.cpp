#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"
#include "tests/support/HeardEvents.h"
#include "tests/support/Keys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace RowsInSightAccessibleTestLocal {

namespace {

QPushButton* button(const QString& name)
{
    auto* made = new QPushButton(name);
    made->setObjectName(name);
    return made;
}

// A button above a scrolling page of `count` rows and a button below it, in an active window.
// Rows of buttons, or of text alone.
struct Window
{
    Window(int count, bool buttons)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(button(u"above"_s));
        auto* page = new QWidget;
        auto* rowsColumn = new QVBoxLayout(page);
        rows = new RowsInSight(0);
        rowsColumn->addWidget(rows);
        rowsColumn->addStretch(1);
        column->addWidget(scrolling(page), 1);
        column->addWidget(button(u"below"_s));
        window.resize(400, 600);
        window.show();
        rows->setRows(count, [buttons](int index) -> QWidget* {
            const QString name = u"row-%1"_s.arg(index);
            if (!buttons)
                return new QLabel(name);
            auto* row = new QWidget;
            (new QHBoxLayout(row))->addWidget(button(name));
            row->setFixedHeight(30);
            return row;
        });
        settle();
        Keys::activate(window);
    }

    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
    }

    QWidget window;
    RowsInSight* rows = nullptr;
};

} // namespace

// The list and the marker after its rows take the focus only to hand it on: the last focus a
// screen reader is told of is where the focus is.
TEST(RowsInSightAccessibleTest, AScreenReaderIsToldLastOfWhereTheFocusWentOn)
{
    struct Case
    {
        const char* what;
        int count;
        bool buttons;
        QString from;
        bool back;
        QString to;
    };
    const std::vector<Case> cases{
        {"Tab into a short list", 20, true, u"above"_s, false, u"row-0"_s},
        {"Tab into a long list", 154, true, u"above"_s, false, u"row-0"_s},
        {"Shift+Tab into a long list", 154, true, u"below"_s, true, u"row-153"_s},
        {"Tab past a list of text", 20, false, u"above"_s, false, u"below"_s},
        {"Shift+Tab past a list of text", 20, false, u"below"_s, true, u"above"_s},
    };
    HeardEvents heard;
    ASSERT_TRUE(heard.active()) << "the accessibility bridge is off";
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.what);
        Window window(tried.count, tried.buttons);
        window.window.findChild<QWidget*>(tried.from)->setFocus();
        Window::settle();
        heard.clear();
        Keys::press(tried.back ? Qt::Key_Backtab : Qt::Key_Tab,
                    tried.back ? Qt::ShiftModifier : Qt::NoModifier);
        Window::settle();
        ASSERT_EQ(Keys::focusedName(), tried.to.toStdString());
        const QList<HeardEvents::Event> focus = heard.of(QAccessible::Focus);
        ASSERT_FALSE(focus.isEmpty());
        EXPECT_EQ(focus.last().object, Keys::focused())
            << (focus.last().object ? focus.last().object->objectName().toStdString() : "");
    }
}

// An assistive tool may let go of the list's node while the list stays.
TEST(RowsInSightAccessibleTest, RowsReplacedAfterTheListsNodeWentAreToldAfresh)
{
    Window window(154, true);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window.rows);
    ASSERT_TRUE(node);
    // A row not made, whose stand-in the node keeps.
    ASSERT_TRUE(node->child(120));
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));

    window.rows->setRows(10, [](int index) { return new QLabel(u"New %1"_s.arg(index)); });
    node = QAccessible::queryAccessibleInterface(window.rows);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->childCount(), 10);
}

} // namespace RowsInSightAccessibleTestLocal
