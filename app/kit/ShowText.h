#pragma once

class QLineEdit;
class QPlainTextEdit;
class QString;

// Shows a screen's value in a field the person also types into. The field is written only when
// its text differs, so the cursor stays put while the person types, and with its signals blocked,
// so showing a value is never taken for an edit.
void showText(QLineEdit& field, const QString& text);
void showText(QPlainTextEdit& field, const QString& text);
