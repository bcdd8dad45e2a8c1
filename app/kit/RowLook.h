#pragma once

#include <QString>

class QBoxLayout;
class QIcon;
class QLabel;
class QPushButton;
class QWidget;

// The rows and lines list screens are drawn with. Server text is always plain.
namespace RowLook {

QLabel* secondary(const QString& text, qreal scale = 0.85);
// A headline with its symbol in front.
QWidget* headline(const QString& symbolName, const QString& text);
// A flat, left-aligned button holding rows of its own, as tall as its wrapped rows, named by
// its first line.
QPushButton* rowButton(const QString& objectName, QBoxLayout*& rows);
// A label inside a row button, leaving the clicks to the button.
QLabel* passive(QLabel* label);

} // namespace RowLook
