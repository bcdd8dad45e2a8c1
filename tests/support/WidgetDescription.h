#pragma once

#include <QString>

class QWidget;

// A widget as a fault list names it: its class, its object name, `text` (cut) where there is
// one, and the nearest named ancestor it is in.
QString describedWidget(const QWidget& widget, const QString& text);
