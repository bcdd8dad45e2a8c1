#pragma once

#include <QFont>

// The type sizes of visual blocks, relative to the application's font.
namespace BlockFonts {

QFont headline();
QFont subheadline();
QFont callout();
QFont caption();
QFont caption2();
QFont title3();
QFont monospaced();

} // namespace BlockFonts
