#pragma once

#include <QStringList>

class QWidget;

// What a person would see wrong in a shown window holding untidy server text (HostileText),
// one line each: a widget running past the window's edge or wider than the scroll area it is
// in, wrapped text cut short, server markup drawn as rich text (a label, a tooltip), an "&"
// taken for a shortcut on a button, check box, tab, section title or an entry of a menu (every
// menu of a button and every context menu is opened, so that one filled as it opens is filled),
// an "&" shown doubled where none marks a shortcut (a label, the window's title), and an untidy
// value inside a line of ours without its isolates (U+2068 … U+2069).
QStringList sheetFaults(QWidget& window);
