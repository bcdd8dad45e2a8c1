#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// The grouped form of the "This Computer" window: a plain header over a rounded panel of rows.
namespace FormSection {

// Adds the header (none when empty) and the panel to `into`; rows go into the returned layout.
QVBoxLayout* add(QVBoxLayout& into, const QString& header, const QString& name);
// A row with its label at the leading edge and `value` at the trailing edge.
QHBoxLayout* row(QVBoxLayout& section, const QString& label, QWidget* value);
// Text from the host or the server: plain, and selectable where the person may copy it. A
// value beside its label stays on one line; other text wraps.
QLabel* plainLabel(const QString& text, const QString& name, bool selectable, QWidget* parent);
QLabel* valueLabel(const QString& text, const QString& name, QWidget* parent);
// Draws the label's text in red: a failure the host reported.
void makeRed(QLabel& label);

} // namespace FormSection
