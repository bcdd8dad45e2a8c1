#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

// The icon of a named symbol ("globe", "chevron.left"): the desktop icon theme's symbolic icon,
// drawn in the text colour of the palette it is drawn with (see TintedSymbol) and faded while
// its control is disabled. An unknown name gives an empty icon.
QIcon symbol(const QString& name);
// The same, drawn in the text colour of `drawnIn` wherever it is drawn: for a control in a
// window whose palette is not the application's.
QIcon symbol(const QString& name, const QWidget& drawnIn);

// Shows the symbol on `label`, `side` pixels square, in the label's text colour (its tone, when
// it has one), and draws it again whenever the label's palette changes.
void showSymbol(QLabel& label, const QString& name, int side);

// Every name symbol() knows.
QStringList symbolNames();
