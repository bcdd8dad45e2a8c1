#pragma once

#include <QString>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QStackedWidget;
class QWidget;
class ScreenActivity;

// The pieces the keys pages are drawn from: grouped sections, plain labels, and a stack of
// pages with a way back.
namespace KeysLook {

// A section with an optional header; its rows go into the returned layout.
QGroupBox* section(const QString& header, QBoxLayout*& rows);
// Server text is never rich text.
QLabel* plain(const QString& text, QWidget* parent = nullptr);
QLabel* secondary(const QString& text);
// A sheet's heading.
QLabel* title(const QString& text);
QLabel* caption(const QString& text);
QLabel* orange(const QString& text);
// A "label: value" row.
QWidget* labeled(const QString& label, const QString& value);
// A scrolling page: the screen's activity rows above `form`, which takes the rest of the height.
// The form's rows go into the returned margin-less `rows`.
QWidget* formPage(ScreenActivity& activity, QWidget* form, QBoxLayout*& rows);
// Removes and deletes every item of the layout.
void clear(QLayout* layout);
// Puts `page` on `stack` under a back button titled `back`, and shows it; the back button
// (objectName "keys-back") and pop() return to the page below.
void push(QStackedWidget* stack, QWidget* page, const QString& back, const QString& title);
void pop(QStackedWidget* stack);

} // namespace KeysLook
