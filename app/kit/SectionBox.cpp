/*
 * Draws a group box whose header is shortened only while painting, with the whole text kept in
 * m_header and in the title. A paint asks shownHeader(), which measures the space with
 * headerRoom() and has fitted() cut the text to it. Both setHeader() forms store what fitted()
 * later needs: with names kept it cuts each name, without them it cuts the header's end.
 */
#include "app/kit/SectionBox.h"

#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <algorithm>
#include <numeric>

SectionBox::SectionBox(const QString& header, QWidget* parent)
    : QGroupBox(FormLook::asWritten(header), parent), m_header(header)
{}

void SectionBox::setHeader(const QString& header)
{
    m_header = header;
    // Names left from an earlier pattern would make fitted() compose the old line in place of this
    // header.
    m_pattern.clear();
    m_names.clear();
    setTitle(FormLook::asWritten(header));
}

void SectionBox::setHeader(const QString& pattern, const QStringList& names)
{
    // The names in place before the title is set, which tells assistive tools at once.
    m_header = composed(pattern, names);
    m_pattern = pattern;
    m_names = names;
    setTitle(FormLook::asWritten(m_header));
}

QString SectionBox::fitted(int room) const
{
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(m_header) <= room)
        return m_header;
    if (m_names.isEmpty())
        return metrics.elidedText(m_header, Qt::ElideRight, room);
    // The line's own words take what they need; the names share the rest, the narrower ones
    // leaving what they do not use to the others.
    const QStringList none(m_names.size(), QString());
    // Measured with every name empty. When the fixed words alone are wider than the room, the
    // names share zero, not a negative width.
    int left = std::max(0, room - metrics.horizontalAdvance(composed(m_pattern, none)));
    QList<int> order(m_names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return metrics.horizontalAdvance(m_names.at(a)) < metrics.horizontalAdvance(m_names.at(b));
    });
    QStringList shown = m_names;
    // With 100 pixels left and names 20 and 200 wide, the first share is 50 but only 20 is used,
    // so the second name gets 80.
    for (qsizetype at = 0; at < order.size(); ++at) {
        const int share = left / int(order.size() - at);
        const QString& name = m_names.at(order.at(at));
        shown[order.at(at)] = metrics.elidedText(name, Qt::ElideRight, share);
        left -= std::min(share, metrics.horizontalAdvance(shown.at(order.at(at))));
    }
    return composed(m_pattern, shown);
}

QSize SectionBox::minimumSizeHint() const
{
    // The style measures the box around four average characters, not the real title. The hint is
    // QWidget's, which follows the layout, because QGroupBox's own would count the full title.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QFontMetrics metrics(fontMetrics());
    const QSize header(metrics.averageCharWidth() * 4, metrics.height());
    return style()
        ->sizeFromContents(QStyle::CT_GroupBox, &option, header, this)
        .expandedTo(QWidget::minimumSizeHint());
}

int SectionBox::headerRoom() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The label's left inset is kept free on the right too: a box 300 wide with its label at 10
    // leaves 280.
    return width() - 2 * label.left();
}

QString SectionBox::shownHeader() const
{
    return m_header.isEmpty() ? QString() : fitted(headerRoom());
}

void SectionBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QString shown = shownHeader();
    if (shown != m_header) {
        // Only this paint's option carries the cut text; setTitle() here would change the title
        // itself and ask for another repaint.
        option.text = FormLook::asWritten(shown);
        option.rect = rect();
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
