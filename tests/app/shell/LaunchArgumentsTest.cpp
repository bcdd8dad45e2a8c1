#include "app/shell/LaunchArguments.h"
#include "app/kit/Appearance.h"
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

TEST(AppearanceTest, OnlyLightAndDarkChooseAScheme)
{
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
    MemoryPreferences unset;
    EXPECT_EQ(Appearance::scheme(unset), std::nullopt);
}

} // namespace
