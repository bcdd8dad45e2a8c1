#include "app/kit/ClampedLabel.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace {

QString oneLine(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}]+\\s*"));
    QString joined = text;
    return joined.replace(breaks, QStringLiteral(" ")).trimmed();
}

} // namespace

ClampedLabel::ClampedLabel(int maxLines, bool fixedLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines)), m_fixedLines(fixedLines)
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ClampedLabel::linesFor(int width) const
{
    const QString text = oneLine(this->text());
    if (text.isEmpty() || width <= 0)
        return text.isEmpty() ? QStringList() : QStringList{text};
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest of the text, elided.
            lines.append(
                fontMetrics().elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::heightOf(int lines) const
{
    const QMargins margins = contentsMargins();
    return fontMetrics().lineSpacing() * std::max(1, lines) + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    const int width = std::min(fontMetrics().horizontalAdvance(oneLine(text())),
                               fontMetrics().averageCharWidth() * 40);
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, heightOf(m_fixedLines ? m_maxLines : 1)};
}

bool ClampedLabel::hasHeightForWidth() const
{
    return true;
}

int ClampedLabel::heightForWidth(int width) const
{
    if (m_fixedLines)
        return heightOf(m_maxLines);
    const QMargins margins = contentsMargins();
    return heightOf(int(linesFor(width - margins.left() - margins.right()).size()));
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    QRect line(area.left(), area.top(), area.width(), spacing);
    for (const QString& text : linesFor(area.width())) {
        style()->drawItemText(&painter, line,
                              int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                              palette(), isEnabled(), text, foregroundRole());
        line.translate(0, spacing);
    }
}
