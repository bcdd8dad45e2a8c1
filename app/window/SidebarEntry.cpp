/*
 * Lays out and paints a flat button by hand, with its icon and text at the leading edge. The size
 * hints, the icon and text rectangles and the painting share the same margins, so a change to one
 * of them has to be matched in the others. The text gets whatever width is left beside the icon
 * and the trailing widget.
 */
#include "app/window/SidebarEntry.h"

#include "app/kit/FormLook.h"
#include "app/kit/Symbol.h"

#include <QHBoxLayout>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {

constexpr int across = 6;
constexpr int down = 3;
constexpr int gap = 6;

} // namespace

SidebarEntry::SidebarEntry(const QString& text, const QString& symbolName, const QString& name,
                           QWidget* parent)
    : QPushButton(symbol(symbolName), FormLook::asWritten(text), parent)
{
    setObjectName(name);
    setFlat(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarEntry::setTrailing(QWidget* widget)
{
    m_trailing = widget;
    auto* row = new QHBoxLayout(this);
    // The margins keep the widget clear of the edge; the stretch pushes it to the trailing end.
    row->setContentsMargins(across, 0, across + 2, 0);
    row->addStretch(1);
    row->addWidget(widget);
    updateGeometry();
}

// Adds the parts up from edge to edge: with a frame of 2, an icon 16 wide, text of 50 and nothing
// trailing, the width is 2 * (6 + 2) + 16 + 6 + 50 = 88.
QSize SidebarEntry::sized(int textWidth) const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int trailing = m_trailing ? m_trailing->sizeHint().width() + gap : 0;
    const int width = 2 * (across + frame) + iconSize().width() + gap + textWidth + trailing;
    const int height = std::max(fontMetrics().height(), iconSize().height()) + 2 * (down + frame);
    return {width, height};
}

QSize SidebarEntry::sizeHint() const
{
    // Button text holds "&&" for a drawn "&", so "R&&D" is measured as "R&D".
    QString written = text();
    written.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // A long name asks for no more than a few words' room: the sidebar cuts it, not widens.
    const int widest = fontMetrics().averageCharWidth() * 24;
    return sized(std::min(fontMetrics().horizontalAdvance(written), widest));
}

QSize SidebarEntry::minimumSizeHint() const
{
    return sized(fontMetrics().horizontalAdvance(QStringLiteral("xxxx")));
}

QRect SidebarEntry::iconRect() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    QRect icon(QPoint(frame + across, 0), iconSize());
    icon.moveTop((height() - icon.height()) / 2);
    return icon;
}

QRect SidebarEntry::textRect() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // QRect::right() is the last pixel inside, hence the 1: an icon 16 wide starting at 8 ends at
    // 23, and the text starts at 30.
    const int left = iconRect().right() + 1 + gap;
    const int right = m_trailing && m_trailing->isVisible() ? m_trailing->geometry().left() - gap
                                                            : width() - frame - across;
    // An entry narrower than its icon and trailing widget gives a width of 0, not a negative one.
    return {left, 0, std::max(0, right - left), height()};
}

QString SidebarEntry::shownText() const
{
    return FormLook::fitted(text(), fontMetrics(), textRect().width());
}

void SidebarEntry::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the pressed panel and the focus frame; the content is drawn from the
    // leading edge, where the style would centre it.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    // The rectangles are worked out left to right; visualRect mirrors them in a right-to-left
    // layout.
    icon().paint(&painter, QStyle::visualRect(layoutDirection(), rect(), iconRect()),
                 Qt::AlignCenter, mode);
    style()->drawItemText(&painter, QStyle::visualRect(layoutDirection(), rect(), textRect()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), shownText(), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
