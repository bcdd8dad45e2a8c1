#pragma once

class QApplication;

// For the start-up benchmark only. With VELQUARIN_PAINT_PROBE set to a widget's objectName,
// the first time that widget has been painted the program writes "painted" on its standard
// output, waits for its standard input to close (so the benchmark can read its memory and
// mappings at that moment) and quits. With VELQUARIN_PAINT_PROBE_PRESS also set to a button's
// objectName, that button is clicked the first time it has been painted, as a person would to
// reach the watched widget. Without VELQUARIN_PAINT_PROBE nothing is installed.
void installFirstPaintProbe(QApplication& application);
