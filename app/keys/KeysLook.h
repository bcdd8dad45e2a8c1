#pragma once

#include "app/kit/FormLook.h"

#include <QString>

class QLabel;
class QLayout;
class QStackedWidget;
class QWidget;

// The pieces the keys pages are drawn from: the form pieces every area shares, headings,
// labelled values, and a stack of pages with a way back.
namespace KeysLook {

using FormLook::caption;
using FormLook::clear;
using FormLook::orange;
using FormLook::plain;
using FormLook::secondary;
using FormLook::section;

// A sheet's heading.
QLabel* title(const QString& text);
// A "label: value" row.
QWidget* labeled(const QString& label, const QString& value);
// Puts `page` on `stack` under a back button titled `back`, and shows it; the back button
// (objectName "keys-back") and pop() return to the page below.
void push(QStackedWidget* stack, QWidget* page, const QString& back, const QString& title);
void pop(QStackedWidget* stack);

} // namespace KeysLook
