#pragma once

#include <QString>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QWidget;

// The pieces the memories screen is drawn from. Server text is never rich text.
namespace MemoriesLook {

// A section with a header; its rows go into the returned layout.
QGroupBox* section(const QString& header, QBoxLayout*& rows);
QLabel* plain(const QString& text);
QLabel* secondary(const QString& text);
QLabel* headline(const QString& text);
QLabel* caption(const QString& text);
QLabel* orangeCaption(const QString& text);
// Removes every item of the layout; its widgets go once control returns to the event loop.
void clear(QLayout* layout);

} // namespace MemoriesLook
