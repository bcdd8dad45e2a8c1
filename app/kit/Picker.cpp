/*
 * Sizes a combo box by character counts and draws its current text cut to fit. Both size hints and
 * the painting go through the style, so frame and arrow are allowed for on each platform.
 */
#include "app/kit/Picker.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace {

// The widest a choice makes the drop-down, and the narrowest it may be, in characters.
constexpr int widest = 28;
constexpr int narrowest = 8;

} // namespace

Picker::Picker(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QSize Picker::sizeHint() const
{
    // The minimum already has room for 8 characters, so 28 - 8 = 20 more are handed on.
    return FormLook::capped(QComboBox::sizeHint(), minimumSizeHint().width(), fontMetrics(),
                            widest - narrowest);
}

QSize Picker::minimumSizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The choices play no part here: at an average of 7 pixels a character the text gets 56,
    // however long the entries are.
    const QSize text(fontMetrics().averageCharWidth() * narrowest, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

void Picker::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect label =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only the option's copy is cut; currentText() stays whole for callers.
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, label.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
