#pragma once

#include "app/kit/FormLook.h"

#include <QString>

class QPushButton;
class QWidget;

// The rows the research pages are drawn from, beside the form pieces every area shares.
namespace ResearchLook {

using FormLook::caption;
using FormLook::clear;
using FormLook::plain;
using FormLook::red;
using FormLook::secondary;
using FormLook::section;

// A label on the left and its value on the right; the value's objectName is `name` when given.
QWidget* labeled(const QString& label, const QString& value, const QString& name = {});
// A flat, left-aligned button that reads as a link or a row of a list.
QPushButton* link(const QString& text, const QString& name, const QString& symbolName = {});
// A red button for what cannot be undone.
QPushButton* destructive(const QString& text, const QString& name);

} // namespace ResearchLook
