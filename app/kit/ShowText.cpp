/*
 * Compares the field's text with the new one and writes only a difference, under a blocker that
 * restores the field's earlier signal state on return.
 */
#include "app/kit/ShowText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

void showText(QLineEdit& field, const QString& text)
{
    if (field.text() == text)
        return;
    const QSignalBlocker quiet(field);
    field.setText(text);
}

void showText(QPlainTextEdit& field, const QString& text)
{
    if (field.toPlainText() == text)
        return;
    const QSignalBlocker quiet(field);
    field.setPlainText(text);
}
