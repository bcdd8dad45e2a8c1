/*
 * Checks that, without QT_LOGGING_RULES, five logging categories let warnings through but not info
 * or debug; when that variable is set the test skips itself, since its rules override defaults.
 */
#include "host/Logging.h"

#include <gtest/gtest.h>

namespace {

TEST(HostLogDefaultsTest, EveryAreaShowsWarningsButNotDebugOrInfo)
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES changes the defaults";
    for (const QLoggingCategory* category :
         {&lcLink(), &lcChannel(), &lcGateway(), &lcSession(), &lcRuntime()}) {
        SCOPED_TRACE(category->categoryName());
        EXPECT_TRUE(category->isWarningEnabled());
        EXPECT_FALSE(category->isInfoEnabled());
        EXPECT_FALSE(category->isDebugEnabled());
    }
}

} // namespace
