/*
 * Finds the visible widget of a given type below a parent, so that a test can use an open sheet or
 * wait until it is gone.
 */
#pragma once

#include "tests/support/Screenshot.h"
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

// The sheet shown over `parent`, if any.
template <class Content> Content* sheetContent(QWidget& parent)
{
    for (QWidget* widget : parent.findChildren<QWidget*>())
        if (auto* content = dynamic_cast<Content*>(widget); content && content->isVisible())
            return content;
    return nullptr;
}
