#pragma once

class QWidget;

// Closes the sheet that `from` is shown in (the nearest enclosing SheetHost) the way its
// presenter closes it; outside a sheet it does nothing. The way a screen closes its own sheet.
void closeSheet(QWidget* from);
// The same for the person's "Done": nothing happens while a page of the sheet holds it.
void leaveSheet(QWidget* from);
