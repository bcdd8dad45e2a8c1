#include "app/kit/ClampedLabel.h"

#include "app/kit/FormLook.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString oneLine(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}]+\\s*"));
    QString joined = text;
    return joined.replace(breaks, QStringLiteral(" ")).trimmed();
}

// A text layout breaks lines only at the Unicode line separator.
QString withLineSeparators(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2029}]"));
    QString separated = text;
    return separated.replace(breaks, QString(QChar::LineSeparator));
}

// A line keeps the spaces it starts with (an indented step); those a break leaves at its end go.
QString withoutTrailingSpace(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    return line;
}

Qt::LayoutDirection directionOf(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace

ClampedLabel::ClampedLabel(int maxLines, bool fixedLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(0, maxLines)), m_fixedLines(fixedLines && maxLines > 0)
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ClampedLabel::lineLimit() const
{
    if (m_maxLines > 0)
        return m_maxLines;
    return wordWrap() ? unlimited : 1;
}

QString ClampedLabel::shownText() const
{
    return lineLimit() == unlimited ? withLineSeparators(text()) : oneLine(text());
}

ClampedLabel::Source ClampedLabel::source() const
{
    // Keyed on the text as set: making the shown text costs a pass over it.
    return {text(), font(), lineLimit()};
}

QStringList ClampedLabel::linesFor(int width) const
{
    std::pair laidFrom{source(), width};
    if (const QStringList* laid = width > 0 ? m_lines.find(laidFrom) : nullptr)
        return *laid;
    const int limit = laidFrom.first.limit;
    const QString text = shownText();
    if (text.isEmpty() || width <= 0)
        return text.isEmpty() ? QStringList() : QStringList{text};
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(directionOf(text));
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (limit != unlimited && lines.size() == limit - 1) {
            // The last line takes the rest of the text, elided.
            lines.append(
                fontMetrics().elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(withoutTrailingSpace(text.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    return m_lines.keep(std::move(laidFrom), std::move(lines));
}

int ClampedLabel::heightOf(int lines) const
{
    const QMargins margins = contentsMargins();
    return fontMetrics().lineSpacing() * std::max(1, lines) + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    if (Source from = source(); from != m_natural.from) {
        // Line breaking counts a last letter's overhang (its negative right bearing) and
        // fractions of a pixel: a width without them wraps the text's last letter onto a line of
        // its own.
        const qreal overhang = -std::min<qreal>(0, QFontMetricsF(font()).minRightBearing());
        const QStringList paragraphs = shownText().split(QChar::LineSeparator);
        const int width = FormLook::naturalWidth(paragraphs, font(), overhang, 60);
        // One paragraph as wide as it is takes one line: it need not be laid out to tell.
        const bool oneLine =
            paragraphs.size() == 1 && width < fontMetrics().averageCharWidth() * 60;
        m_natural = {std::move(from), width, oneLine};
    }
    const QMargins margins = contentsMargins();
    const int width = m_natural.width + margins.left() + margins.right();
    if (m_natural.oneLine && !m_fixedLines)
        return {width, heightOf(1)};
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
    // The text reads in its own direction; it is aligned as the page is, so that a name in a
    // right-to-left script starts where the names around it start.
    painter.setLayoutDirection(directionOf(text()));
    const int aligned =
        int(QStyle::visualAlignment(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask));
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    const QStringList lines = linesFor(area.width());
    int top = area.top();
    if (!m_fixedLines) {
        const int free = area.height() - spacing * int(lines.size());
        if (alignment() & Qt::AlignVCenter)
            top += std::max(0, free / 2);
        else if (alignment() & Qt::AlignBottom)
            top += std::max(0, free);
    }
    QRect line(area.left(), top, area.width(), spacing);
    for (const QString& text : lines) {
        style()->drawItemText(&painter, line, aligned | Qt::AlignVCenter, palette(), isEnabled(),
                              text, foregroundRole());
        line.translate(0, spacing);
    }
}
