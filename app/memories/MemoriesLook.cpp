#include "app/memories/MemoriesLook.h"

#include "app/kit/Look.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace MemoriesLook {

QGroupBox* section(const QString& header, QBoxLayout*& rows)
{
    auto* box = new QGroupBox(header);
    rows = new QVBoxLayout(box);
    return box;
}

QLabel* plain(const QString& text)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QLabel* secondary(const QString& text)
{
    QLabel* label = plain(text);
    Look::makeSecondary(*label);
    return label;
}

QLabel* headline(const QString& text)
{
    QLabel* label = plain(text);
    label->setFont(Look::scaled(label->font(), 1.0, QFont::DemiBold));
    return label;
}

QLabel* caption(const QString& text)
{
    QLabel* label = secondary(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    return label;
}

QLabel* orangeCaption(const QString& text)
{
    QLabel* label = plain(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    label->setPalette(palette);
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
