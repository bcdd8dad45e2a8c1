#pragma once

#include "app/kit/FormLook.h"

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The rows the administration pages are drawn from, beside the kit's form pieces. Server text
// is always plain.
namespace AdminLook {

// A "label  value" row; the value label is named `valueName` when given.
QWidget* labeled(const QString& label, const QString& value, const QString& valueName = {});
// A flat, left-aligned button of two lines: a title (with a symbol in front, when named, and a
// note in the secondary colour after it) and a caption under it.
QPushButton* rowButton(const QString& objectName, const QString& title, const QString& caption,
                       const QString& symbolName = {}, const QString& note = {});

} // namespace AdminLook
