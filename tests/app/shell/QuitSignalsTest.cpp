#include "app/shell/QuitSignals.h"
#include "tests/support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>

namespace QuitSignalsTestLocal {

TEST(QuitSignalsTest, TermAndIntAskForTheQuitOnTheEventLoop)
{
    for (const int number : {SIGTERM, SIGINT}) {
        QuitSignals quit;
        int requested = 0;
        QObject::connect(&quit, &QuitSignals::requested, [&] { ++requested; });
        ASSERT_EQ(std::raise(number), 0);
        // The handler only wrote to the pipe; the request comes from the event loop.
        EXPECT_EQ(requested, 0);
        EXPECT_TRUE(waitUntil([&] { return requested == 1; })) << number;
    }
}

} // namespace QuitSignalsTestLocal
