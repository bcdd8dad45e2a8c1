#pragma once

#include <QString>

// Paths that only the build knows: defined in a source file the build writes, so that the
// tests' own sources read the same in every checkout and a clone elsewhere reuses the
// compiler cache. A test program defines those it needs.
namespace BuildPaths {

// The folder scripts/fetch-test-fixtures fills.
QString fixtures();
// The helper program that takes the host's lock and holds it.
QString lockHolder();
// The agent stand-in that the session tests launch.
QString fakeAgent();
// The application program itself.
QString application();
// The virtual pointer and keyboard of the Wayland window tests.
QString waylandSeat();
// The application's desktop entry, as installed.
QString desktopEntry();

} // namespace BuildPaths
