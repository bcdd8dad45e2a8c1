#include "app/kit/DisclosureButton.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>

DisclosureButton::DisclosureButton(const QString& objectName, const QString& title, bool open,
                                   QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setText(FormLook::asWritten(title));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCheckable(true);
    setChecked(open);
    setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    connect(this, &QToolButton::toggled, this,
            [this](bool opened) { setArrowType(opened ? Qt::DownArrow : Qt::RightArrow); });
}

QSize DisclosureButton::sizeHint() const
{
    QSize hint = QToolButton::sizeHint();
    hint.setWidth(
        std::min(hint.width(), minimumSizeHint().width() + fontMetrics().averageCharWidth() * 56));
    return hint;
}

QSize DisclosureButton::minimumSizeHint() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = QStringLiteral("xxxx");
    const QSize content(fontMetrics().horizontalAdvance(option.text) + iconSize().width() + 4,
                        std::max(fontMetrics().height(), iconSize().height()));
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The title as written: the button holds it with each "&" doubled.
    const QString shown = text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    const int room = width() - iconSize().width() - 16;
    if (fontMetrics().horizontalAdvance(shown) > room)
        option.text = FormLook::asWritten(fontMetrics().elidedText(shown, Qt::ElideRight, room));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
