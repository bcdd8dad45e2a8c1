#pragma once

#include <QIcon>

// The application's own mark, drawn rather than shipped: an indigo tile with a code sign.
// Windows and the tray icon use it.
QIcon appIcon();
