/*
 * Saves a widget's picture as a PNG beside the test program; a failed save fails the test without
 * stopping it.
 */
#include "tests/support/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

void saveScreenshot(QWidget& widget, const QString& name)
{
    // Handling one event may post another, such as a repaint after a layout.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    const QString file = screenshotPath(name);
    EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

QString screenshotPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}
