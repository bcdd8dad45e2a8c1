#include "app/kit/MultiLineField.h"

#include <QKeyEvent>

MultiLineField::MultiLineField(QWidget* parent, Tab tab) : QPlainTextEdit(parent)
{
    setTabChangesFocus(tab == Tab::movesOn);
}

MultiLineField::MultiLineField(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent)
{
    setTabChangesFocus(true);
}

void MultiLineField::keyPressEvent(QKeyEvent* event)
{
    // A text view's other way out, as on the desktop's own editors.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && event->modifiers().testFlag(Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier);
        // The text edit's own step stays put in a field that types tabs.
        QWidget::focusNextPrevChild(!back);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
