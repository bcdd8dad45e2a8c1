#pragma once

#include "app/kit/FormLook.h"
#include "app/settings/ModelChoices.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QLayout;
class QWidget;

// How the account settings pages draw their forms: the form pieces every area shares,
// labelled values, password fields and pickers of (title, value) options.
namespace SettingsLook {

using FormLook::caption;
using FormLook::orange;
using FormLook::plain;
using FormLook::red;
using FormLook::secondary;
using FormLook::section;

// The label on the left, the value in the secondary colour on the right; the value label is
// named `valueName` when given.
QWidget* labeled(const QString& label, const QString& value, const QString& valueName = {});
// A picker or a field with its title on the left, which names it for a screen reader.
QWidget* titled(const QString& title, QWidget* control);
// A picker named `name`, as wide as its longest option.
QComboBox* picker(const QString& name);
// A password field named `name`.
QLineEdit* secure(const QString& placeholder, const QString& name);
// Refills the picker without announcing it and selects `value`; a value it does not offer
// selects nothing.
void fill(QComboBox& picker, const QList<ModelChoices::Choice>& choices, const QString& value);
using FormLook::clear;

} // namespace SettingsLook
