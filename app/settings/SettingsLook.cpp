/*
 * Builds the rows and fields the settings pages share and fills their pickers. Widgets are
 * returned without a parent, so the caller has to put them in a layout or otherwise take
 * ownership.
 */
#include "app/settings/SettingsLook.h"

#include "app/kit/FormLook.h"
#include "app/kit/LabelFor.h"
#include "app/kit/Look.h"
#include "app/kit/SelectableText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace SettingsLook {

QWidget* labeled(const QString& label, const QString& value, const QString& valueName)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the label the spare width, which pushes the value to the right edge.
    line->addWidget(FormLook::plain(label), 1);
    SelectableText* shown = FormLook::selectable(value);
    Look::makeSecondary(*shown);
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
    QLabel* label = FormLook::plain(title);
    line->addWidget(label, 1);
    line->addWidget(control);
    labelFor(*label, *control);
    return row;
}

QComboBox* picker(const QString& name)
{
    return FormLook::picker(name);
}

QLineEdit* secure(const QString& placeholder, const QString& name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

void fill(QComboBox& picker, const QList<ModelChoices::Choice>& choices, const QString& value)
{
    // Clearing, adding the first item and selecting can each emit currentIndexChanged, which a
    // page could take for the user's choice.
    const QSignalBlocker quiet(&picker);
    picker.clear();
    for (const ModelChoices::Choice& choice : choices)
        picker.addItem(choice.title, choice.value);
    // findData() gives -1 for a value that is not offered, and index -1 leaves the picker without
    // a selection.
    picker.setCurrentIndex(picker.findData(value));
}

} // namespace SettingsLook
