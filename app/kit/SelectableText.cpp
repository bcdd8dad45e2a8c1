#include "app/kit/SelectableText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringTokenizer>
#include <algorithm>
#include <cmath>

SelectableText::SelectableText(const QString& text, QWidget* parent)
    : DocumentText(Wrapping::wordsThenAnywhere, true, parent)
{
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void SelectableText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_hintWidth.reset();
    change([&text](QTextDocument& document) -> std::optional<int> {
        document.setPlainText(text);
        return 0;
    });
}

QSize SelectableText::sizeHint() const
{
    if (!m_hintWidth) {
        // Measured as the text is laid out, in fractions of a pixel and with the pixel each line
        // keeps for the caret: a width any narrower wraps the last character of the line.
        const QFontMetricsF metrics(font());
        const qreal widest = metrics.averageCharWidth() * 60;
        qreal width = 0;
        for (const QStringView line : QStringTokenizer(m_text, QLatin1Char('\n'))) {
            width = std::max(width, metrics.horizontalAdvance(line.toString()));
            if (width >= widest)
                break;
        }
        m_hintWidth = int(std::ceil(std::min(width, widest))) + 1;
    }
    return {*m_hintWidth, heightForWidth(*m_hintWidth)};
}

QSize SelectableText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.lineSpacing()};
}

int SelectableText::heightForWidth(int width) const
{
    // Empty text keeps a line's height, as a label does.
    return std::max(DocumentText::heightForWidth(width), fontMetrics().lineSpacing());
}

void SelectableText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        m_hintWidth.reset();
    DocumentText::changeEvent(event);
}
