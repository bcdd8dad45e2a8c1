#include "app/kit/SelectableText.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>

SelectableText::SelectableText(const QString& text, QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFocusPolicy(Qt::ClickFocus);
    document()->setDocumentMargin(0);
    // Drawn on the page's own background, as a label is.
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void SelectableText::setText(const QString& text)
{
    if (toPlainText() == text)
        return;
    setPlainText(text);
    updateGeometry();
}

QSize SelectableText::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = int(std::ceil(document()->idealWidth()));
    const int width = std::min(natural, metrics.averageCharWidth() * 60) + 2 * frameWidth();
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.lineSpacing() + 2 * frameWidth()};
}

bool SelectableText::hasHeightForWidth() const
{
    return true;
}

int SelectableText::heightForWidth(int width) const
{
    // Layouts ask for one width many times; the answer holds until the text or font changes.
    if (m_measured && m_measured->width == width && m_measured->text == toPlainText() &&
        m_measured->font == font())
        return m_measured->height;
    // A copy, so that asking never lays out the text that is shown.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
    const QFontMetrics metrics(font());
    const int height =
        std::max(int(std::ceil(copy->size().height())), metrics.lineSpacing()) + 2 * frameWidth();
    m_measured = Measured{width, toPlainText(), font(), height};
    return height;
}
