#pragma once

#include <QStringList>

class ThisMac;

// The status lines of this computer's hosting, as the tray menu shows them: the device and its
// connection, then how many sessions run; or a line saying nothing is hosted, followed by why
// the saved sign-in cannot be read when it cannot.
QStringList thisMacSummary(const ThisMac& mac);
