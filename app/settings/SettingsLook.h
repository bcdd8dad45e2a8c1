#pragma once

#include "app/settings/ModelChoices.h"

#include <QString>

class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QWidget;

// How the account settings pages draw their grouped forms: titled sections, plain labels,
// secondary notes, labelled values and pickers of (title, value) options.
namespace SettingsLook {

// A section with its header (none when empty); its rows go into `rows`.
QGroupBox* section(const QString& header, QBoxLayout*& rows);
QLabel* plain(const QString& text);
QLabel* secondary(const QString& text);
QLabel* caption(const QString& text);
QLabel* orange(const QString& text);
QLabel* red(const QString& text);
// The label on the left, the value in the secondary colour on the right; the value label is
// named `valueName` when given.
QWidget* labeled(const QString& label, const QString& value, const QString& valueName = {});
// A picker with its title on the left.
QWidget* titled(const QString& title, QWidget* control);
// Refills the picker without announcing it and selects `value`; a value it does not offer
// selects nothing.
void fill(QComboBox& picker, const QList<ModelChoices::Choice>& choices, const QString& value);
void clear(QLayout* layout);

} // namespace SettingsLook
