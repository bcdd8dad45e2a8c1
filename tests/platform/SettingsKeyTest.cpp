/*
 * Checks that a settings key can be encoded without slashes or backslashes and decoded back
 * unchanged. One table of awkward keys feeds two tests, the first on the strings alone and the
 * second through an INI file kept by QSettings.
 */
#include "platform/SettingsKey.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

// QSettings splits keys into groups at a slash, and its INI format escapes with percent signs and
// keeps ungrouped keys in a General section.
const char* const hardKeys[] = {
    "alerts.https://vudi.example:8443.6F1C2B0E-4A57-4D1B-9C3E-2B7A8D9E0F11",
    "sidebar.projects.https://[::1]:8443.A",
    "background-alerts",
    "a//b",
    "/leading",
    "trailing/",
    "back\\slash",
    "100%",
    "%2F literal",
    "spaces and = ; # [brackets]",
    "résumé",
    "General",
};

class SettingsKeyRoundTrip : public testing::TestWithParam<const char*>
{};

TEST_P(SettingsKeyRoundTrip, EncodingIsReversible)
{
    const QString key = QString::fromUtf8(GetParam());
    const QString stored = SettingsKey::encoded(key);
    EXPECT_FALSE(stored.contains(QLatin1Char('/')));
    EXPECT_FALSE(stored.contains(QLatin1Char('\\')));
    EXPECT_EQ(SettingsKey::decoded(stored), key);
}

TEST_P(SettingsKeyRoundTrip, SurvivesARealSettingsFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("preferences.conf"));
    const QString key = QString::fromUtf8(GetParam());
    {
        // The inner scope destroys this object before the next is made, and its destructor writes
        // pending changes out.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(SettingsKey::encoded(key), QStringLiteral("value"));
    }
    QSettings settings(file, QSettings::IniFormat);
    // Stops the test here on an empty list, on which first() may not be called.
    ASSERT_EQ(settings.allKeys().size(), 1);
    EXPECT_EQ(SettingsKey::decoded(settings.allKeys().first()), key);
    EXPECT_EQ(settings.value(SettingsKey::encoded(key)), QStringLiteral("value"));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsKeyRoundTrip, testing::ValuesIn(hardKeys));

TEST(SettingsKey, LeavesPlainKeysAsTheyAre)
{
    EXPECT_EQ(SettingsKey::encoded(QStringLiteral("background-alerts")),
              QStringLiteral("background-alerts"));
    EXPECT_EQ(SettingsKey::encoded(QStringLiteral("alerts.https://h:1.A")),
              QStringLiteral("alerts.https:%2F%2Fh:1.A"));
    // Lower-case hex decodes too, and a percent sign without two digits after it stays as it is.
    EXPECT_EQ(SettingsKey::decoded(QStringLiteral("a%2fb%")), QStringLiteral("a/b%"));
}

} // namespace
