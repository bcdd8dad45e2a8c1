#pragma once

#include <QString>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The pieces the form pages are drawn from: grouped sections and labels. Server text is never
// rich text, so every label shows plain text.
namespace FormLook {

// A section with its header (none when empty); its rows go into `rows`.
QGroupBox* section(const QString& header, QBoxLayout*& rows);
QLabel* plain(const QString& text, QWidget* parent = nullptr);
QLabel* secondary(const QString& text);
QLabel* caption(const QString& text);
QLabel* orange(const QString& text);
QLabel* red(const QString& text);
// Plain text the person can select and copy.
QLabel* selectable(const QString& text);
QLabel* monospaced(const QString& text, qreal scale);
// Text for a button or a section title shown as written: a lone "&" there marks a shortcut.
QString asWritten(QString text);
// A push button found by `objectName`, with its symbol in front when one is named.
QPushButton* button(const QString& objectName, const QString& text, const QString& symbolName = {});
// Removes every item of the layout; its widgets go once control returns to the event loop.
void clear(QLayout* layout);

} // namespace FormLook
