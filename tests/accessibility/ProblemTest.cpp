#include "app/kit/Problem.h"
#include "tests/support/HeardEvents.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ProblemTestLocal {

// A screen reader speaks an alert as it comes to show: the desktop's bridge passes on that it
// shows, and drops an alert event.
TEST(ProblemTest, AScreenReaderIsAlertedOnceToEachNewProblem)
{
    QWidget page;
    auto* problem = new Problem(&page);
    page.show();
    HeardEvents heard;
    ASSERT_TRUE(heard.active()) << "the accessibility bridge is off";
    const auto alerts = [&] {
        QStringList said;
        for (const HeardEvents::Event& event : heard.of(QAccessible::ObjectShow)) {
            const QString name =
                QAccessible::queryAccessibleInterface(problem)->text(QAccessible::Name);
            if (event.object == problem && !name.isEmpty())
                said.append(name);
        }
        heard.clear();
        return said;
    };

    problem->setText(QStringLiteral("The server is unreachable."));
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("The server is unreachable.")});
    // The same line set again as the screen redraws, and an empty line, say nothing.
    problem->setText(QStringLiteral("The server is unreachable."));
    problem->setText(QString());
    EXPECT_EQ(alerts(), QStringList());
    problem->setText(QStringLiteral("Sign in again."));
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Sign in again.")});
    problem->setText(std::nullopt);
    EXPECT_EQ(alerts(), QStringList());
    problem->setText(QStringLiteral("Sign in again."));
    EXPECT_EQ(alerts().size(), 1) << "a problem that comes back is new again";

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(problem);
    EXPECT_EQ(node->role(), QAccessible::AlertMessage);
}

} // namespace ProblemTestLocal
