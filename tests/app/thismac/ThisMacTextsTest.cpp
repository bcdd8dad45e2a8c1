/*
 * Pins the exact sentences the ThisMacTexts functions build and the icon name thisMacMenuIcon
 * picks. The tests call them with plain values, so no controller, host or server has to run and
 * the order of the tests does not matter. Texts that contain an account line go through asRead
 * first where the comparison is about what a reader sees.
 */
#include "app/thismac/ThisMacTexts.h"
#include "app/thismac/ThisMacMenuIcon.h"
#include "host/channel/VelquarinHostInfo.h"
#include "tests/support/AsRead.h"

#include <gtest/gtest.h>

namespace ThisMacTextsTestLocal {

TEST(ThisMacTextsTest, ApprovedByShowsTheNameOnlyWhenThereIsOne)
{
    // An empty name drops the separator as well, leaving the address alone. The third row expects
    // the ampersand and the angle brackets of a name to read back unchanged.
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Ana", "Ana \u00b7 ana@example.com"},
        {"", "ana@example.com"},
        {"R&D <team>", "R&D <team> \u00b7 ana@example.com"},
    };
    for (const auto& row : cases) {
        const HostState::Account account{QStringLiteral("account-1"),
                                         QStringLiteral("ana@example.com"),
                                         QString::fromUtf8(row.name)};
        EXPECT_EQ(asRead(ThisMacTexts::approvedBy(account)), QString::fromUtf8(row.expected))
            << row.name;
    }
}

TEST(ThisMacTextsTest, TheConsentQuestionNamesTheGrantThePathAndTheAccount)
{
    const QString path = QStringLiteral("/home/ana/trip planner");
    EXPECT_EQ(ThisMacTexts::consentTitle(false), QStringLiteral("Turn on App control?"));
    EXPECT_EQ(ThisMacTexts::consentTitle(true), QStringLiteral("Turn on Tavro delegation?"));
    // The flag chooses only the opening sentence; the blank line, the path and the account line
    // are the same for both grants.
    EXPECT_EQ(ThisMacTexts::consentMessage(false, path, QStringLiteral("ana@example.com")),
              QString(VelquarinHostInfo::appControlConsent) +
                  QStringLiteral("\n\n/home/ana/trip planner\nAccount: ana@example.com"));
    EXPECT_EQ(ThisMacTexts::consentMessage(true, path, QStringLiteral("ana@example.com")),
              QString(VelquarinHostInfo::tavroConsent) +
                  QStringLiteral("\n\n/home/ana/trip planner\nAccount: ana@example.com"));
    // No host state known: nothing after "Account: ".
    EXPECT_TRUE(ThisMacTexts::consentMessage(false, path, std::nullopt)
                    .endsWith(QStringLiteral("\nAccount: ")));
}

TEST(ThisMacTextsTest, TheForgetConfirmationNamesTheFolderAndKeepsTheFiles)
{
    const HostState::Folder folder(QStringLiteral("ws-1"), QStringLiteral("/home/ana/site"),
                                   QStringLiteral("site"));
    EXPECT_EQ(ThisMacTexts::forgetTitle(folder), QStringLiteral("Forget site?"));
    EXPECT_EQ(ThisMacTexts::forgetMessage(folder),
              QStringLiteral("/home/ana/site\nYour files stay where they are."));
    // With no folder to name, the title still has to read as a whole question.
    EXPECT_EQ(ThisMacTexts::forgetTitle(std::nullopt), QStringLiteral("Forget this folder?"));
}

TEST(ThisMacTextsTest, WaitingQuestionsAreCountedInDecimal)
{
    EXPECT_EQ(ThisMacTexts::waiting(3), QStringLiteral("3 waiting"));
    EXPECT_EQ(ThisMacTexts::waiting(12), QStringLiteral("12 waiting"));
}

TEST(ThisMacTextsTest, TheTrayIconWarnsFirstThenShowsWorkThenTheLaptop)
{
    // The rows fix the precedence. Accepted but offline gives the warning even with 2 sessions
    // running; otherwise one running session is enough for the work icon, also when nothing is
    // accepted, as in the last row. The laptop is what remains.
    const struct
    {
        bool accepted;
        bool online;
        int running;
        const char* expected;
    } cases[] = {
        {true, false, 2, "laptopcomputer.trianglebadge.exclamationmark"},
        {true, false, 0, "laptopcomputer.trianglebadge.exclamationmark"},
        {true, true, 1, "chevron.left.forwardslash.chevron.right"},
        {true, true, 0, "laptopcomputer"},
        {false, false, 0, "laptopcomputer"},
        {false, false, 1, "chevron.left.forwardslash.chevron.right"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(thisMacMenuIcon(row.accepted, row.online, row.running),
                  QLatin1String(row.expected))
            << row.accepted << row.online << row.running;
}

} // namespace ThisMacTextsTestLocal
