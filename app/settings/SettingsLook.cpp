#include "app/settings/SettingsLook.h"

#include "app/kit/Look.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace SettingsLook {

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

QLabel* caption(const QString& text)
{
    QLabel* label = secondary(text);
    label->setFont(Look::scaled(label->font(), 0.85));
    return label;
}

namespace {

QLabel* coloured(const QString& text, const QColor& colour)
{
    QLabel* label = plain(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

QLabel* orange(const QString& text)
{
    return coloured(text, QColor(0xff, 0x95, 0x00));
}

QLabel* red(const QString& text)
{
    return coloured(text, Look::red());
}

QWidget* labeled(const QString& label, const QString& value, const QString& valueName)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plain(label), 1);
    QLabel* shown = secondary(value);
    shown->setWordWrap(false);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!valueName.isEmpty())
        shown->setObjectName(valueName);
    line->addWidget(shown);
    return row;
}

QWidget* titled(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plain(title), 1);
    line->addWidget(control);
    return row;
}

void fill(QComboBox& picker, const QList<ModelChoices::Choice>& choices, const QString& value)
{
    const QSignalBlocker quiet(&picker);
    picker.clear();
    for (const ModelChoices::Choice& choice : choices)
        picker.addItem(choice.title, choice.value);
    picker.setCurrentIndex(picker.findData(value));
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->layout())
            clear(item->layout());
        // The control being clicked may be among them, so it goes once its signal is done.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace SettingsLook
