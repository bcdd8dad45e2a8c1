#include "app/kit/FormLook.h"

#include "app/kit/Look.h"
#include "app/kit/Palette.h"
#include "app/kit/Symbol.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace FormLook {

namespace {

QLabel* coloured(const QString& text, const QColor& colour)
{
    QLabel* label = plain(text);
    label->setPalette(Palette::tinted(label->palette(), colour));
    return label;
}

} // namespace

QGroupBox* section(const QString& header, QBoxLayout*& rows)
{
    auto* box = new QGroupBox(header);
    rows = new QVBoxLayout(box);
    return box;
}

QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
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

QLabel* caption(const QString& text)
{
    QLabel* label = secondary(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    return label;
}

QLabel* orange(const QString& text)
{
    return coloured(text, QColor(0xff, 0x95, 0x00));
}

QLabel* red(const QString& text)
{
    return coloured(text, Look::red());
}

QLabel* selectable(const QString& text)
{
    QLabel* label = plain(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* monospaced(const QString& text, qreal scale)
{
    QLabel* label = selectable(text);
    label->setFont(Look::monospace(label->font(), scale));
    return label;
}

QString asWritten(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QPushButton* button(const QString& objectName, const QString& text, const QString& symbolName)
{
    auto* made = new QPushButton(text);
    made->setObjectName(objectName);
    if (!symbolName.isEmpty())
        made->setIcon(symbol(symbolName));
    return made;
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->layout())
            clear(item->layout());
        // A row may be the sender of the click that led here: it goes once the click is over,
        // and is no longer among the screen's widgets meanwhile.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace FormLook
