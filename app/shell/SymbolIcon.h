#pragma once

#include <QIcon>
#include <QString>

// The icon for a symbol name of the screens ("folder.fill", "terminal"), from the desktop's
// icon theme. A symbol without a counterpart in the table gives a null icon.
QIcon symbolIcon(const QString& symbol);
