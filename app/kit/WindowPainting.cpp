#include "app/kit/WindowPainting.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <sys/socket.h>
#include <xcb/xcb.h>

namespace {

constexpr char choice[] = "QT_XCB_NO_MITSHM";
bool chosenHere = false;
// A window of 1920 by 1080 pixels of four bytes; the system caps it at its own limit.
constexpr int paintedAreaRoom = 1920 * 1080 * 4;

void keepPaintingChoiceToThisProcess()
{
    if (chosenHere)
        qunsetenv(choice);
    chosenHere = false;
}

void makeRoomForPaintedAreas()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    const int connection = xcb_get_file_descriptor(x11->connection());
    // A server reached over the network keeps the buffer the system tunes as the connection goes.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(connection, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_UNIX)
        return;
    setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &paintedAreaRoom, sizeof paintedAreaRoom);
}

} // namespace

void paintWithoutSharedMemory()
{
    if (qEnvironmentVariableIsSet(choice))
        return;
    qputenv(choice, "1");
    chosenHere = true;
}

void settlePainting()
{
    keepPaintingChoiceToThisProcess();
    makeRoomForPaintedAreas();
}
