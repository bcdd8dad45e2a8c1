/*
 * Checks what assistive technology is told about buttons that stay down and about buttons that
 * make up a whole row. Each button is queried through its QAccessible interface, and the role,
 * name and state found there are compared with how the button was set up.
 */
#include "app/kit/ButtonAccessible.h"
#include "app/kit/DisclosureButton.h"
#include "app/kit/RowLook.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ButtonAccessibleTestLocal {

namespace {

// Copied values, so a button can be exposed as another kind and read again without changing an
// earlier result.
struct Read
{
    QAccessible::Role role;
    QString name;
    bool checkable;
    bool checked;
    bool expandable;
    bool expanded;
    bool selected;
};

Read read(QAbstractButton& button)
{
    // Qt keeps and owns this interface, so it must not be deleted here.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&button);
    const QAccessible::State state = node->state();
    // The state flags are integer bit fields, and brace initialisation does not narrow them to
    // bool without these casts.
    return {node->role(),        node->text(QAccessible::Name), bool(state.checkable),
            bool(state.checked), bool(state.expandable),        bool(state.expanded),
            bool(state.selected)};
}

} // namespace

TEST(ButtonAccessibleTest, ButtonsThatStayDownReadAsWhatTheyAre)
{
    using Kind = ButtonAccessible::Kind;
    // A disclosure, a segment of a choice and a segment that shows a panel, down and up.
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down);
        // The ampersand has to survive in the name and not be taken for a shortcut mark.
        DisclosureButton disclosure(QStringLiteral("details"), QStringLiteral("R&D details"), down);
        QToolButton choice;
        choice.setText(QStringLiteral("Follow up"));
        choice.setCheckable(true);
        choice.setChecked(down);
        ButtonAccessible::expose(choice, Kind::choice);
        QPushButton panel(QStringLiteral("Inbox"));
        panel.setCheckable(true);
        panel.setChecked(down);
        ButtonAccessible::expose(panel, Kind::panel);

        const Read opens = read(disclosure);
        EXPECT_EQ(opens.role, QAccessible::Button);
        EXPECT_EQ(opens.name, QStringLiteral("R&D details"));
        // Being down is reported as expanded, not as checked, so a disclosure must not look like a
        // check box.
        EXPECT_FALSE(opens.checkable);
        EXPECT_TRUE(opens.expandable);
        EXPECT_EQ(opens.expanded, down);
        const Read chosen = read(choice);
        EXPECT_EQ(chosen.role, QAccessible::RadioButton);
        EXPECT_EQ(chosen.name, QStringLiteral("Follow up"));
        EXPECT_EQ(chosen.checked, down);
        const Read shows = read(panel);
        EXPECT_EQ(shows.role, QAccessible::PageTab);
        // For a panel's segment, the button's checked state is read as selected.
        EXPECT_EQ(shows.selected, down);
        // Exposed again as another kind, it reads as that one.
        ButtonAccessible::expose(panel, Kind::choice);
        EXPECT_EQ(read(panel).role, QAccessible::RadioButton);
    }
}

TEST(ButtonAccessibleTest, ARowButtonIsNamedByItsFirstLineNotItsSection)
{
    // The section's title is there to be wrong: the row must not take "Runs" as its name.
    QGroupBox section(QStringLiteral("Runs"));
    auto* column = new QVBoxLayout(&section);
    // rowButton() sets this to the layout that takes the row's lines.
    QBoxLayout* lines = nullptr;
    QPushButton* row = RowLook::rowButton(QStringLiteral("run-1"), lines);
    lines->addWidget(
        RowLook::headline(QStringLiteral("checklist"), QStringLiteral("Nightly build")));
    lines->addWidget(new QLabel(QStringLiteral("Failed · 2 hours ago")));
    // The closing arrow is a label as well, yet it must stay out of the description.
    lines->addWidget(new QLabel(QStringLiteral("\u203A")));
    column->addWidget(row);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Nightly build"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Failed · 2 hours ago"));
    // A name set by hand wins over the first line, even on a node that has already been queried.
    row->setAccessibleName(QStringLiteral("Open the nightly build"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Open the nightly build"));
}

} // namespace ButtonAccessibleTestLocal
