#include "app/kit/Problem.h"

#include "app/kit/Palette.h"

Problem::Problem(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("problem"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setPalette(Palette::tinted(palette(), Palette::failure()));
    setVisible(false);
}

void Problem::setText(const std::optional<QString>& text)
{
    QLabel::setText(text.value_or(QString()));
    setVisible(text.has_value());
}
