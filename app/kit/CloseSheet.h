#pragma once

class QWidget;

// Closes the sheet that `from` is shown in (the nearest enclosing SheetHost); outside a sheet it
// does nothing. The way a screen closes its own sheet.
void closeSheet(QWidget* from);
