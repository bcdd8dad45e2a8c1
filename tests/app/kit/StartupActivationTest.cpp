/*
 * Checks that a launch identifier gives as its time the digits after its last _TIME, and no time
 * when they are missing or mixed with letters.
 */
#include "app/kit/StartupActivation.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StartupActivationTest, TheTimeIsTheNumberAfterTheLastTimeMark)
{
    struct Case
    {
        QString id;
        std::optional<quint32> time;
    };
    // 4294967295 is the largest quint32; one more must give no time, not wrap to 0.
    for (const Case& item :
         {Case{u"xfce4-panel-1234-host-velquarin_TIME5190463"_s, 5190463},
          Case{u"a_TIME1_TIME42"_s, 42}, Case{u"launcher_TIME4294967295"_s, 4294967295u},
          Case{u"launcher_TIME4294967296"_s, std::nullopt}, Case{u"launcher_TIME"_s, std::nullopt},
          Case{u"launcher_TIME12ab"_s, std::nullopt},
          Case{u"d1b2c3-wayland-token"_s, std::nullopt}})
        EXPECT_EQ(StartupActivation::time(item.id), item.time) << item.id.toStdString();
}

} // namespace
