#include "app/kit/ApplicationPalette.h"

#include <QApplication>
#include <QWidget>

void setApplicationPalette(const QPalette& palette)
{
    QApplication::setPalette(palette);
    // Delivered now rather than on the next turn of the event loop, so that the widgets' own
    // palettes, and the colours worked out from them, are in place before anything is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    // Applying a widget's style sheet again polishes what it styles below it as well.
    for (QWidget* widget : QApplication::allWidgets())
        if (!widget->styleSheet().isEmpty())
            widget->setStyleSheet(widget->styleSheet());
}
