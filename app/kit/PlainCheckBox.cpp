#include "app/kit/PlainCheckBox.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

PlainCheckBox::PlainCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(FormLook::asWritten(text), parent)
{}

QSize PlainCheckBox::sizeHint() const
{
    QSize hint = QCheckBox::sizeHint();
    hint.setWidth(
        std::min(hint.width(), minimumSizeHint().width() + fontMetrics().averageCharWidth() * 36));
    return hint;
}

QSize PlainCheckBox::minimumSizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = QStringLiteral("xxxx");
    return style()->sizeFromContents(
        QStyle::CT_CheckBox, &option,
        QSize(fontMetrics().horizontalAdvance(option.text), fontMetrics().height()), this);
}

void PlainCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The text as written: the box holds it with each "&" doubled.
    const QString shown = text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    const QRect label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    if (fontMetrics().horizontalAdvance(shown) > label.width())
        option.text =
            FormLook::asWritten(fontMetrics().elidedText(shown, Qt::ElideRight, label.width()));
    painter.drawControl(QStyle::CE_CheckBox, option);
}
