#pragma once

#include <QString>

class QWidget;

// Saves the widget as drawn, after pending events, under the build folder's "screenshots", so a
// person can look at the screen after a run.
void saveScreenshot(QWidget& widget, const QString& name);
// Where a screenshot of that name is saved (the folder is made).
QString screenshotPath(const QString& name);
