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

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->layout())
            clear(item->layout());
        // A row may be the sender of the click that led here.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace MemoriesLook
