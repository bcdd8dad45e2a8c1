#pragma once

#include <QStringList>

class QWidget;

// What a person would see wrong in a shown window holding untidy server text (HostileText),
// one line each: a widget running past the window's edge or wider than the scroll area it is
// in, wrapped text cut short, server markup drawn as rich text, and an "&" taken for a shortcut
// on a button, check box, tab, menu item or section title.
QStringList sheetFaults(QWidget& window);
