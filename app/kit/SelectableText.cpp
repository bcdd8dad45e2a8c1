#include "app/kit/SelectableText.h"

#include "app/kit/Composed.h"
#include "app/kit/FormLook.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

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
        // A line of ours that begins with a right-to-left name still reads in our direction;
        // the text itself is left as given, for copying.
        for (QTextBlock line = document.begin(); line.isValid(); line = line.next()) {
            if (const std::optional<Qt::LayoutDirection> kept = ourDirectionKept(line.text())) {
                QTextBlockFormat format = line.blockFormat();
                format.setLayoutDirection(*kept);
                QTextCursor(line).setBlockFormat(format);
            }
        }
        return 0;
    });
}

QSize SelectableText::sizeHint() const
{
    // With the pixel each line keeps for the caret: a width any narrower wraps the last
    // character of the line.
    if (!m_hintWidth)
        m_hintWidth = FormLook::naturalWidth(m_text.split(QLatin1Char('\n')), font(), 1, 60);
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
