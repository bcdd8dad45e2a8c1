/*
 * Both calls climb the parent chain from the given widget, itself included, and pass the request
 * to the first SheetHost met.
 */
#include "app/kit/CloseSheet.h"

#include "app/kit/SheetHost.h"

namespace {

SheetHost* sheetOf(QWidget* from)
{
    for (QWidget* widget = from; widget; widget = widget->parentWidget())
        if (auto* host = qobject_cast<SheetHost*>(widget))
            return host;
    return nullptr;
}

} // namespace

void closeSheet(QWidget* from)
{
    if (SheetHost* host = sheetOf(from))
        host->closeForScreen();
}

void leaveSheet(QWidget* from)
{
    if (SheetHost* host = sheetOf(from))
        host->leave();
}
