#pragma once

#include <QStringList>

class QWidget;

// What a screen reader's listener would miss in a shown window, one line each, from the
// accessibility tree of every visible widget: a control (button, field, drop-down, stepper, Tab
// stop) without a name of its own; a button named after the section it sits in rather than
// what it shows; a field named only by its placeholder; a drop-down, stepper or field read by
// its value without its visible label; and a field of several lines that Tab cannot leave.
QStringList accessibilityFaults(QWidget& window);
