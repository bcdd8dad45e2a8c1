#include "app/kit/SectionBox.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

SectionBox::SectionBox(const QString& header, QWidget* parent)
    : QGroupBox(FormLook::asWritten(header), parent), m_header(header)
{}

void SectionBox::setHeader(const QString& header)
{
    m_header = header;
    setTitle(FormLook::asWritten(header));
}

QSize SectionBox::minimumSizeHint() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QFontMetrics metrics(fontMetrics());
    const QSize header(metrics.averageCharWidth() * 4, metrics.height());
    return style()
        ->sizeFromContents(QStyle::CT_GroupBox, &option, header, this)
        .expandedTo(QWidget::minimumSizeHint());
}

void SectionBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const int room = width() - 2 * label.left();
    if (!m_header.isEmpty() && fontMetrics().horizontalAdvance(m_header) > room) {
        option.text = FormLook::asWritten(fontMetrics().elidedText(m_header, Qt::ElideRight, room));
        option.rect = rect();
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
