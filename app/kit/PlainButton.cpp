#include "app/kit/PlainButton.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionButton>
#include <QStylePainter>

PlainButton::PlainButton(const QString& text, QWidget* parent)
    : QPushButton(FormLook::asWritten(text), parent)
{}

QSize PlainButton::sizeHint() const
{
    return FormLook::capped(QPushButton::sizeHint(), minimumSizeHint().width(), fontMetrics(), 36);
}

QSize PlainButton::minimumSizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = QStringLiteral("xxxx");
    QSize content(fontMetrics().horizontalAdvance(option.text), fontMetrics().height());
    if (!icon().isNull())
        content.rwidth() += iconSize().width() + 4;
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int room = contents.width() - 8;
    if (!icon().isNull())
        room -= iconSize().width() + 4;
    option.text = FormLook::fitted(text(), fontMetrics(), room);
    painter.drawControl(QStyle::CE_PushButton, option);
}
