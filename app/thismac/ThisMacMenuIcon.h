#pragma once

#include <QString>

// The symbol of the tray icon: a warning while an accepted computer is offline, the code sign while
// an agent works, else the laptop.
QString thisMacMenuIcon(bool accepted, bool online, int running);
