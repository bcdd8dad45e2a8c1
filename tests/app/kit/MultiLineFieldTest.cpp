#include "app/kit/MultiLineField.h"
#include "tests/support/Keys.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace MultiLineFieldTestLocal {

namespace {

// A form of three controls, the field between two one-line fields, in an active window.
struct Form
{
    explicit Form(MultiLineField::Tab tab)
    {
        auto* column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        column->addWidget(before);
        field = new MultiLineField(&window, tab);
        column->addWidget(field);
        after = new QLineEdit(&window);
        column->addWidget(after);
        window.show();
        Keys::activate(window);
        field->setFocus();
    }

    QWidget window;
    QLineEdit* before = nullptr;
    MultiLineField* field = nullptr;
    QLineEdit* after = nullptr;
};

struct Step
{
    MultiLineField::Tab tab;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Which control has the focus after the key: -1 the one before, 0 the field, 1 the one after.
    int lands;
    QString typed;
};

} // namespace

TEST(MultiLineFieldTest, TheKeyboardAlwaysLeavesTheField)
{
    using Tab = MultiLineField::Tab;
    const QList<Step> steps{
        {Tab::movesOn, Qt::Key_Tab, Qt::NoModifier, 1, {}},
        {Tab::movesOn, Qt::Key_Backtab, Qt::ShiftModifier, -1, {}},
        {Tab::movesOn, Qt::Key_Tab, Qt::ControlModifier, 1, {}},
        {Tab::typesTab, Qt::Key_Tab, Qt::NoModifier, 0, QStringLiteral("\t")},
        {Tab::typesTab, Qt::Key_Tab, Qt::ControlModifier, 1, {}},
        {Tab::typesTab, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1, {}},
    };
    for (const Step& step : steps) {
        Form form(step.tab);
        ASSERT_EQ(Keys::focused(), form.field);
        Keys::press(step.key, step.modifiers);
        QWidget* const expected[] = {form.before, form.field, form.after};
        EXPECT_EQ(Keys::focused(), expected[step.lands + 1])
            << int(step.tab) << " " << step.key << " " << step.modifiers.toInt();
        EXPECT_EQ(form.field->toPlainText(), step.typed);
    }
}

} // namespace MultiLineFieldTestLocal
