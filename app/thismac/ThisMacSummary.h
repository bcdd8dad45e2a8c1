#pragma once

#include <QStringList>

class ThisMac;

// The status lines of this computer's hosting, as the tray menu shows them: the device and its
// connection, then how many sessions run; or one line saying nothing is hosted.
QStringList thisMacSummary(const ThisMac& mac);
