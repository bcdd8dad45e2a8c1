/*
 * Draws a check box with its text cut to the current width, while text() keeps the whole of it.
 * Layouts may shrink the box to its minimum, and each paint fits the text anew through
 * shownText().
 */
#include "app/kit/PlainCheckBox.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionButton>
#include <QStylePainter>

PlainCheckBox::PlainCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(FormLook::asWritten(text), parent)
{}

QSize PlainCheckBox::sizeHint() const
{
    return FormLook::capped(QCheckBox::sizeHint(), minimumSizeHint().width(), fontMetrics(), 36);
}

QSize PlainCheckBox::minimumSizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // Four characters stand in for the real text, so the minimum is the same for a long text as
    // for a short one; the style adds the indicator and its spacing.
    option.text = QStringLiteral("xxxx");
    return style()->sizeFromContents(
        QStyle::CT_CheckBox, &option,
        QSize(fontMetrics().horizontalAdvance(option.text), fontMetrics().height()), this);
}

QString PlainCheckBox::shownText() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return FormLook::fitted(text(), fontMetrics(),
                            FormLook::textRoom(*this, QStyle::CT_CheckBox, option));
}

void PlainCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_CheckBox, option);
}
