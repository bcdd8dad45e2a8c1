/*
 * Checks how command-line arguments become URLs, and how a stored setting chooses the colour
 * scheme. Links pass through and other text is resolved as a path against a given folder. A second
 * test feeds links through that step and then into the chat-link check, and requires the same
 * verdict as for the text as written. The appearance test reads its setting from preferences held
 * in memory.
 */
#include "app/shell/LaunchArguments.h"
#include "app/kit/Appearance.h"
#include "client/api/Origin.h"
#include "client/api/VudiError.h"
#include "client/links/ChatLink.h"
#include "tests/support/MemoryPreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

TEST(LaunchArgumentsTest, LinksStayAndPathsBecomeFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file whose name reads like a URL is still the file.
    QFile odd(folder.filePath(QStringLiteral("notes:today.txt")));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.close();

    // Eight arguments give seven URLs, in the same order, because the empty one is dropped. The
    // test never creates report.pdf in the folder, so a plain path need not exist to be resolved.
    const QStringList arguments{
        QStringLiteral("velquarin-code://chat/7f1c"),
        QStringLiteral("VELQUARIN-CODE://chat/7f1c"),
        QStringLiteral("file:///home/ada/report.pdf"),
        QStringLiteral("report.pdf"),
        QStringLiteral("../shared/plan.md"),
        QStringLiteral("/tmp/a b.txt"),
        QStringLiteral("notes:today.txt"),
        QString(),
    };
    const QList<QUrl> urls = LaunchArguments::urls(arguments, folder.path());

    // Paths come out cleaned: with the folder /tmp/x, "../shared/plan.md" becomes
    // /tmp/shared/plan.md. The scheme in capitals is still taken as a link.
    const QList<QUrl> expected{
        QUrl(QStringLiteral("velquarin-code://chat/7f1c")),
        QUrl(QStringLiteral("VELQUARIN-CODE://chat/7f1c")),
        QUrl(QStringLiteral("file:///home/ada/report.pdf")),
        QUrl::fromLocalFile(folder.path() + QStringLiteral("/report.pdf")),
        QUrl::fromLocalFile(QDir::cleanPath(folder.path() + QStringLiteral("/../shared/plan.md"))),
        QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
        QUrl::fromLocalFile(folder.path() + QStringLiteral("/notes:today.txt")),
    };
    EXPECT_EQ(urls, expected);
}

// A link reaches the chat-link check as it was written: Qt's reading of a link (escapes
// decoded, a raw space mended) changes nothing of what the check accepts or refuses.
TEST(LaunchArgumentsTest, ALinkIsJudgedAsWritten)
{
    const Origin origin(QStringLiteral("https://vudi.test"));
    // Turns a refusal, which ChatLink throws as a VudiError, into an empty optional, so that
    // refusals and accepted links can be compared alike. Any other exception still fails the test.
    const auto judged = [&origin](const QString& text) -> std::optional<ChatLink> {
        try {
            return ChatLink(text, origin);
        } catch (const VudiError&) {
            return std::nullopt;
        }
    };
    // Some refused rows would pass if escapes were decoded first: %33 is "3" and %6e is "n", which
    // would complete a good id and the word "new". Escapes in the query are fine. A raw space
    // inside the link is refused, while blanks around it are not.
    const struct
    {
        const char* link;
        bool accepted;
    } cases[] = {
        {"velquarin-code://vudi.test/c/3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b", true},
        {"VELQUARIN-CODE://VUDI.TEST/c/3F2A1B4C-5D6E-4F70-8A9B-0C1D2E3F4A5B", true},
        {"velquarin-code://vudi.test/new?q=%41sk%20me&model=m1", true},
        {"velquarin-code://vudi.test/new?q=a+b%2fc", true},
        {"velquarin-code://vudi.test/c/%33f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b", false},
        {"velquarin-code://vudi.test/c/3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5%62", false},
        {"velquarin-code://vudi.test/%6eew?q=hi", false},
        {"velquarin-code://vudi.test/new?q=plan a picnic", false},
        {"velquarin-code://vudi.test/c/3f2a1b4c 5d6e", false},
        {"velquarin-code://vudi.test/new?q=hi#", false},
        {" velquarin-code://vudi.test/new?q=hi\n", true},
    };
    for (const auto& c : cases) {
        const QString written = QString::fromUtf8(c.link);
        SCOPED_TRACE(c.link);
        const QList<QUrl> urls = LaunchArguments::urls({written}, QDir::tempPath());
        ASSERT_EQ(urls.size(), 1);
        EXPECT_FALSE(urls.first().isLocalFile());
        // The fully encoded form keeps escapes as escapes, so the check sees %33 and not "3".
        const std::optional<ChatLink> arrived = judged(urls.first().toString(QUrl::FullyEncoded));
        EXPECT_EQ(arrived.has_value(), c.accepted);
        // Compares the parsed links too, not just whether both were accepted.
        EXPECT_EQ(arrived, judged(written));
    }
}

TEST(AppearanceTest, OnlyLightAndDarkChooseAScheme)
{
    // The match is exact and case matters, so "Dark" chooses nothing, just like "system" and the
    // empty text.
    const struct
    {
        const char* stored;
        std::optional<Appearance::Scheme> scheme;
    } cases[] = {
        {"light", Appearance::Scheme::light},
        {"dark", Appearance::Scheme::dark},
        {"system", std::nullopt},
        {"Dark", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        MemoryPreferences preferences;
        preferences.setValue(QStringLiteral("appearance"), QString::fromUtf8(row.stored));
        EXPECT_EQ(Appearance::scheme(preferences), row.scheme);
    }
    // A setting that was never stored must give the same answer as one that names no scheme.
    MemoryPreferences unset;
    EXPECT_EQ(Appearance::scheme(unset), std::nullopt);
}

} // namespace
