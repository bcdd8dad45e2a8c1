/*
 * Draws a checkable tool button whose checked state is the open state of its group, with the arrow
 * following the toggled signal. Painting and the minimum size put other words into a style option
 * of their own, so text() keeps the full title however little of it is drawn.
 */
#include "app/kit/DisclosureButton.h"

#include "app/kit/ButtonAccessible.h"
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
    // Set by hand, since the toggled connection is made further down and misses the setChecked()
    // above.
    setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    ButtonAccessible::expose(*this, ButtonAccessible::Kind::disclosure);
    connect(this, &QToolButton::toggled, this,
            [this](bool opened) { setArrowType(opened ? Qt::DownArrow : Qt::RightArrow); });
}

QSize DisclosureButton::sizeHint() const
{
    return FormLook::capped(QToolButton::sizeHint(), minimumSizeHint().width(), fontMetrics(), 56);
}

QSize DisclosureButton::minimumSizeHint() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Four letters stand in for the title, so a long title has the same minimum width as a short
    // one.
    option.text = QStringLiteral("xxxx");
    const QSize content(fontMetrics().horizontalAdvance(option.text) + iconSize().width() + 4,
                        std::max(fontMetrics().height(), iconSize().height()));
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
}

QString DisclosureButton::shownText() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The arrow stands where an icon would, beside the title.
    const int arrow = iconSize().width() + 4;
    return FormLook::fitted(text(), fontMetrics(),
                            FormLook::textRoom(*this, QStyle::CT_ToolButton, option, arrow));
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
