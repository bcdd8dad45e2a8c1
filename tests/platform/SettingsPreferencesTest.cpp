#include "platform/SettingsPreferences.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

TEST(SettingsPreferences, KeepsKeysWithServerAddressesApartAcrossRestarts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("preferences.conf"));
    const QString withPort = QStringLiteral("alerts.https://vudi.example:8443.A");
    const QString oneSlash = QStringLiteral("alerts.https:/vudi.example:8443.A");
    {
        SettingsPreferences preferences(file);
        preferences.setValue(withPort, true);
        preferences.setValue(oneSlash, false);
        preferences.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    }
    SettingsPreferences preferences(file);
    EXPECT_TRUE(preferences.value(withPort).toBool());
    EXPECT_FALSE(preferences.value(oneSlash).toBool());
    EXPECT_TRUE(preferences.value(oneSlash).isValid());
    EXPECT_EQ(preferences.value(QStringLiteral("appearance")), QStringLiteral("dark"));
    EXPECT_FALSE(preferences.value(QStringLiteral("alerts.https:")).isValid());

    preferences.remove(withPort);
    preferences.remove(QString());
    EXPECT_FALSE(preferences.value(withPort).isValid());
    EXPECT_TRUE(preferences.value(oneSlash).isValid());
    EXPECT_EQ(preferences.value(QStringLiteral("appearance")), QStringLiteral("dark"));
}

} // namespace
