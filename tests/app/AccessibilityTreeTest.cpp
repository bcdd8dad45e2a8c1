#include "tests/app/HostileScreens.h"
#include "tests/support/AccessibilityFaults.h"

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace AccessibilityTreeTestLocal {

namespace {

// Nothing on a screen that a screen reader's listener would miss (AccessibilityFaults).
void heard(const QString& name, QWidget& shown)
{
    const QStringList unheard = accessibilityFaults(shown);
    EXPECT_TRUE(unheard.isEmpty())
        << name.toStdString() << ":\n  " << unheard.join(u"\n  "_s).toStdString();
}

// Every screen a person reaches on the untidy server, each area in a suite of its own, so that
// they run side by side.
class AccessibleWindowTest : public HostileScreens
{};
class AccessibleSheetsTest : public HostileScreens
{};
class AccessibleToolsTest : public HostileScreens
{};
class AccessiblePagesTest : public HostileScreens
{};

} // namespace

TEST_F(AccessibleWindowTest, TheWindowItsMenusAndTheConversationReadToAScreenReader)
{
    visit(mainWindow(), heard);
}

TEST_F(AccessibleWindowTest, EveryConversationSheetReadsToAScreenReader)
{
    visit(conversationSheets(), heard);
}

TEST_F(AccessibleSheetsTest, EveryWindowSheetReadsToAScreenReader)
{
    visit(windowSheets(), heard);
}

TEST_F(AccessibleSheetsTest, PagesLinkedFromFirstPagesReadToAScreenReader)
{
    visit(linkedPages(), heard);
}

TEST_F(AccessibleToolsTest, EveryToolsRowReadsToAScreenReader)
{
    visit(toolsRows(), heard);
}

TEST_F(AccessiblePagesTest, EveryServerPageReadsToAScreenReader)
{
    visit(serverPages(), heard);
}

} // namespace AccessibilityTreeTestLocal
