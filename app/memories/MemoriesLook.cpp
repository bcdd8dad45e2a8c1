/*
 * Builds the headline and the orange caption of the memories screen by taking a FormLook label and
 * changing its font.
 */
#include "app/memories/MemoriesLook.h"

#include "app/kit/Look.h"

#include <QLabel>
#include <QLayout>

namespace MemoriesLook {

QLabel* headline(const QString& text)
{
    QLabel* label = plain(text);
    label->setFont(Look::scaled(label->font(), 1.0, QFont::DemiBold));
    return label;
}

QLabel* orangeCaption(const QString& text)
{
    QLabel* label = FormLook::orange(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    return label;
}

} // namespace MemoriesLook
