#include "app/kit/CloseSheet.h"

#include "app/kit/SheetHost.h"

void closeSheet(QWidget* from)
{
    for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
        if (auto* host = qobject_cast<SheetHost*>(widget)) {
            host->closeForScreen();
            return;
        }
    }
}
