#include <QApplication>
#include <gmock/gmock.h>

// Every test program runs inside one Qt application, so coroutines, sockets and widgets have
// the event loop they expect.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
