#include "app/kit/PlainButton.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

PlainButton::PlainButton(const QString& text, QWidget* parent)
    : QPushButton(FormLook::asWritten(text), parent)
{}

QSize PlainButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    hint.setWidth(
        std::min(hint.width(), minimumSizeHint().width() + fontMetrics().averageCharWidth() * 36));
    return hint;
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
    // The text as written: the button holds it with each "&" doubled.
    const QString shown = text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int room = contents.width() - 8;
    if (!icon().isNull())
        room -= iconSize().width() + 4;
    if (fontMetrics().horizontalAdvance(shown) > room)
        option.text = FormLook::asWritten(fontMetrics().elidedText(shown, Qt::ElideRight, room));
    painter.drawControl(QStyle::CE_PushButton, option);
}
