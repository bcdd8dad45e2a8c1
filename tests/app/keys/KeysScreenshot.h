#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

// Saves the widget as drawn under the test program's screenshots folder, for a person to look at.
inline void saveKeysScreenshot(QWidget& widget, const QString& name)
{
    QApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The sheet shown over `parent`, if any.
template <class Content> Content* sheetContent(QWidget& parent)
{
    for (QWidget* widget : parent.findChildren<QWidget*>())
        if (auto* content = dynamic_cast<Content*>(widget); content && content->isVisible())
            return content;
    return nullptr;
}
