/*
 * Keeps the whole text in the button and cuts it only in the style option used for drawing, so
 * text() is unaffected by the width. The size hints bound what the layout gives, and shownText()
 * then fits the text to the width the button really has.
 */
#include "app/kit/PlainButton.h"

#include "app/kit/FormLook.h"

#include <QStyleOptionButton>
#include <QStylePainter>

PlainButton::PlainButton(const QString& text, QWidget* parent)
    : QPushButton(FormLook::asWritten(text), parent)
{}

QSize PlainButton::sizeHint() const
{
    return FormLook::capped(QPushButton::sizeHint(), minimumSizeHint().width(), fontMetrics(), 36);
}

QSize PlainButton::minimumSizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // Four characters, or the whole text when shorter: a short name is not drawn in a wider
    // button than it needs, off to one side of where the others start.
    const QString least = QStringLiteral("xxxx");
    // A literal "&" is held as "&&" but drawn as one character, so it is measured as one: "A&&B"
    // counts as the three characters of "A&B".
    const QString shown = QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    option.text = fontMetrics().horizontalAdvance(shown) < fontMetrics().horizontalAdvance(least)
                      ? shown
                      : least;
    QSize content(fontMetrics().horizontalAdvance(option.text), fontMetrics().height());
    // The same 4 pixels beside the icon are taken off in shownText(); the two must agree, or the
    // text is cut at a width meant to hold it.
    if (!icon().isNull())
        content.rwidth() += iconSize().width() + 4;
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QString PlainButton::shownText() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int icon = this->icon().isNull() ? 0 : iconSize().width() + 4;
    return FormLook::fitted(text(), fontMetrics(),
                            FormLook::textRoom(*this, QStyle::CT_PushButton, option, icon));
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}
