#include "app/kit/EngineScreens.h"
#include "app/conversation/blocks/CanvasPageWidget.h"
#include "app/conversation/blocks/VisualChartWidget.h"
#include "app/kit/EnginePlugin.h"
#include "client/api/Record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The program's screens take the plugin's factory from this copy of the engine's types.
Q_IMPORT_PLUGIN(EngineScreensPlugin)

namespace EngineScreensTestLocal {

// A plugin that cannot be loaded leaves no factory, and every screen becomes a line saying why.
TEST(EngineScreensTest, APluginThatCannotBeLoadedIsALineSayingWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notALibrary = folder.filePath(QStringLiteral("velquarin-voda-engine.so"));
    {
        QFile file(notALibrary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared library");
    }
    const struct
    {
        QStringList places;
        QString says;
    } rows[] = {
        {{folder.filePath(QStringLiteral("nowhere.so"))}, QStringLiteral("is missing")},
        {{notALibrary}, notALibrary},
    };
    for (const auto& row : rows) {
        EnginePlugin plugin(row.places);
        EXPECT_EQ(plugin.factory(), nullptr);
        EXPECT_TRUE(plugin.problem().contains(row.says)) << plugin.problem().toStdString();
        const std::unique_ptr<QWidget> shown(EngineScreens::missing(plugin, nullptr));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), QStringLiteral("engine-missing"));
        auto* label = qobject_cast<QLabel*>(shown.get());
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(plugin.problem())) << label->text().toStdString();
    }
}

TEST(EngineScreensTest, TheFirstPlaceThatExistsIsLoaded)
{
#if defined(__SANITIZE_ADDRESS__)
    // The plugin holds a second copy of the engine's types, which this program makes itself;
    // AddressSanitizer rightly reports that as a violation of the one-definition rule.
    GTEST_SKIP() << "loads a second copy of the engine's types";
#endif
    QStringList places = EnginePlugin::standardPlaces();
    places.prepend(QStringLiteral("/nonexistent/velquarin-voda-engine.so"));
    EnginePlugin plugin(places);
    EXPECT_NE(plugin.factory(), nullptr) << plugin.problem().toStdString();
    EXPECT_EQ(EngineScreens::missing(plugin, nullptr), nullptr);
}

// The screens come from the plugin, as the very types this program knows (one copy of each).
TEST(EngineScreensTest, ScreensAreThePluginsOwnTypes)
{
    const Record chart(
        QJsonDocument::fromJson(R"({"type":"chart","labels":["a"],"series":[{"values":[1]}]})")
            .object());
    const struct
    {
        const char* type;
        std::function<QWidget*()> make;
        std::function<bool(QWidget*)> isIt;
    } rows[] = {
        {"chart", [&] { return EngineScreens::chart(chart); },
         [](QWidget* shown) {
             return qobject_cast<VisualChartWidget*>(shown) != nullptr;
         }},
        {"canvas", [] { return EngineScreens::canvasPage(QStringLiteral("<p>hi")); },
         [](QWidget* shown) {
             return qobject_cast<CanvasPageWidget*>(shown) != nullptr;
         }},
    };
    for (const auto& row : rows) {
        const std::unique_ptr<QWidget> shown(row.make());
        ASSERT_NE(shown, nullptr) << row.type;
        EXPECT_TRUE(row.isIt(shown.get())) << row.type << ": " << shown->metaObject()->className();
    }
}

} // namespace EngineScreensTestLocal
