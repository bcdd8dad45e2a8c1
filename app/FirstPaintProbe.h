#pragma once

class QApplication;

// For the start-up benchmark only. With VELQUARIN_PAINT_PROBE set to a widget's objectName,
// the first time that widget has been painted the program writes "painted" on its standard
// output, waits for its standard input to close (so the benchmark can read its memory and
// mappings at that moment) and quits. Without the variable nothing is installed.
void installFirstPaintProbe(QApplication& application);
