/*
 * Lays out the new-run form and writes each edit straight into the NewRunForm behind it. The two
 * buttons call create() with true to start or false for a draft; Cancel and the form's finished()
 * both close the sheet. Values flow from the form to the inputs only once, while they are built;
 * after that they flow the other way, so setting a form field later does not update its input.
 */
#include "app/board/NewRunFormWidget.h"

#include "app/board/BoardKey.h"
#include "app/board/NewRunForm.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/FormLook.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "client/actions/ContinuousAction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewRunFormWidget::NewRunFormWidget(NewRunForm* form, QWidget* parent)
    : QWidget(parent), m_form(form)
{
    // The widget takes ownership, so the form goes when the sheet's content goes.
    m_form->setParent(this);
    setObjectName(key("new-run"));
    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* cancel = FormLook::button(key("new-run-cancel"), key("Cancel"));
    bar->addWidget(cancel);
    bar->addStretch(1);
    column->addLayout(bar);

    // The inputs and send buttons sit in their own widget so that they can be disabled together
    // while Cancel, in the bar above, stays usable.
    auto* fields = new QWidget;
    auto* rows = new QVBoxLayout(fields);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(new ActivityRows(m_form->activity()));
    auto* formLayout = new QFormLayout;
    auto* task = new MultiLineField;
    task->setObjectName(key("new-run-task"));
    task->setPlaceholderText(key("Task"));
    // Tab moves on to the next field instead of putting a tab character into the task.
    task->setTabChangesFocus(true);
    const int line = task->fontMetrics().lineSpacing();
    // The height stays between three and ten lines plus 12 pixels: with a line spacing of 16, from
    // 60 to 172.
    task->setMinimumHeight(line * 3 + 12);
    task->setMaximumHeight(line * 10 + 12);
    formLayout->addRow(key("Task"), task);
    auto* title = new QLineEdit;
    title->setObjectName(key("new-run-title"));
    title->setPlaceholderText(key("Title (optional)"));
    formLayout->addRow(key("Title (optional)"), title);
    auto* model = FormLook::picker();
    model->setObjectName(key("new-run-model"));
    for (const Record& entry : m_form->models()) {
        const QString id = entry.text(key("id"));
        const QString label = entry.text(key("label"));
        // The id is stored as item data and is what the form receives; it also serves as the text
        // when a model has no label.
        model->addItem(label.isEmpty() ? id : label, id);
    }
    // findData() returns -1 when no entry matches, which leaves the picker without a selection.
    model->setCurrentIndex(model->findData(m_form->model));
    formLayout->addRow(key("Model"), model);
    auto* minutes = FormLook::picker();
    minutes->setObjectName(key("new-run-minutes"));
    for (const ContinuousAction::Duration& duration : ContinuousAction::durations())
        minutes->addItem(duration.label, duration.minutes);
    // Selects the entry whose data equals the form's minutes, 60 for a form nobody has changed.
    minutes->setCurrentIndex(minutes->findData(m_form->minutes));
    formLayout->addRow(key("Work for"), minutes);
    rows->addLayout(formLayout);

    auto* start = FormLook::button(key("new-run-start"), key("Start run"));
    auto* draft = FormLook::button(key("new-run-draft"), key("Save draft"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start);
    buttons->addWidget(draft);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    auto* footer = FormLook::caption(key("A run keeps working until its time is up or you stop "
                                         "it. It uses the chosen model's tokens."));
    footer->setWordWrap(true);
    rows->addWidget(footer);
    column->addWidget(fields);
    column->addStretch(1);

    // The connections below capture this local pointer and mostly use the form as context, so they
    // end with it.
    NewRunForm* shown = m_form;
    connect(task, &QPlainTextEdit::textChanged, shown,
            [shown, task] { shown->task = task->toPlainText(); });
    connect(title, &QLineEdit::textChanged, shown,
            [shown](const QString& text) { shown->title = text; });
    // activated() fires only on a choice by the user, not when code sets the index, so the form
    // keeps its preset model until someone picks another. The minutes picker works the same way.
    connect(model, &QComboBox::activated, shown,
            [shown, model] { shown->model = model->currentData().toString(); });
    connect(minutes, &QComboBox::activated, shown,
            [shown, minutes] { shown->minutes = minutes->currentData().toLongLong(); });
    connect(start, &QPushButton::clicked, shown, [shown] { shown->create(true); });
    connect(draft, &QPushButton::clicked, shown, [shown] { shown->create(false); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(shown, &NewRunForm::finished, this, [this] { closeSheet(this); });
    // changed() comes for problems as well as for busy, so the state is read anew each time
    // instead of being toggled.
    connect(shown, &NewRunForm::changed, fields,
            [shown, fields] { fields->setEnabled(!shown->busy()); });
    PageHold::of(this).follow(&m_form->activity());
}
