#pragma once

#include "app/kit/FormLook.h"

#include <QString>

class QLabel;
class QLayout;

// The pieces the memories screen is drawn from. Server text is never rich text.
namespace MemoriesLook {

using FormLook::caption;
using FormLook::plain;
using FormLook::secondary;
using FormLook::section;
QLabel* headline(const QString& text);
QLabel* orangeCaption(const QString& text);
using FormLook::clear;

} // namespace MemoriesLook
