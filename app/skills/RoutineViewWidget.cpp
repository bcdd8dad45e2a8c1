/*
 * Draws the form for one coworker's routines and passes what the person does on to a RoutineView,
 * which holds the values and sends the requests. Edits go from the fields to the view's setters,
 * and the view's changed signal comes back to redraw, which sets visibility and enabled states and
 * rebuilds the saved list when it differs from the one drawn. Buttons on a saved routine prepare a
 * change; askConfirmation shows its details and calls confirm on acceptance. The first load is
 * started by showEvent, not by the constructor.
 */
#include "app/skills/RoutineViewWidget.h"

#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/DisclosureButton.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/ScrollingPage.h"
#include "app/skills/RoutineView.h"
#include "client/async/Clock.h"
#include "client/documents/ServerPage.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The instructions grow with their text from three lines to eight.
void fitPrompt(QPlainTextEdit& field)
{
    // A plain text document measures its height in lines, not pixels, and counts wrapped ones. One
    // line of text still gives three, five give five, and twenty give eight, after which the field
    // scrolls.
    const int textLines = static_cast<int>(field.document()->size().height());
    const int lines = std::clamp(textLines, 3, 8);
    // Frame and document margin both count twice, for top and bottom: a frame of 1 and a margin of
    // 4 add 10 pixels, without which the last line would be cut off.
    const int frame =
        field.frameWidth() * 2 + static_cast<int>(field.document()->documentMargin()) * 2;
    field.setFixedHeight(lines * QFontMetrics(field.font()).lineSpacing() + frame);
}

// Wraps a layout in a widget because a layout cannot be hidden by itself; a row's label and field
// then come and go together. The holder owns the layout and has no parent until it is added to
// another layout.
QWidget* holding(QLayout* layout)
{
    auto* holder = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    holder->setLayout(layout);
    return holder;
}

} // namespace

RoutineViewWidget::RoutineViewWidget(SkillsRequest request, Record agent, QWidget* parent)
    : QWidget(parent), m_view(new RoutineView(std::move(request), std::move(agent), this)),
      m_form(new QWidget), m_name(new QLineEdit), m_prompt(new MultiLineField),
      m_repeat(new QCheckBox(QStringLiteral("Repeat"))), m_cronRow(nullptr), m_cron(new QLineEdit),
      m_zone(FormLook::caption(QString())), m_dateRow(nullptr), m_date(new QDateTimeEdit),
      m_save(
          FormLook::button(QStringLiteral("routine-save"), QStringLiteral("Save paused routine")))
{
    setObjectName(QStringLiteral("routines"));
    QBoxLayout* column = nullptr;
    fillWith(this, formPage(m_view->activity(), m_form, column, FormHeight::fitted));
    QGroupBox* saved = FormLook::section(QStringLiteral("Saved routines"), m_saved);
    saved->setObjectName(QStringLiteral("routines-saved"));
    column->addWidget(saved);

    QBoxLayout* fresh = nullptr;
    QGroupBox* create = FormLook::section(
        composed(QStringLiteral("New task for %1"), {m_view->agent().text(QStringLiteral("name"))}),
        fresh);
    create->setObjectName(QStringLiteral("routine-new"));
    auto* fields = new QFormLayout;
    m_name->setObjectName(QStringLiteral("routine-name"));
    fields->addRow(QStringLiteral("Name"), m_name);
    m_prompt->setObjectName(QStringLiteral("routine-prompt"));
    m_prompt->setTabChangesFocus(true);
    fitPrompt(*m_prompt);
    fields->addRow(QStringLiteral("Instructions"), m_prompt);
    fresh->addLayout(fields);
    m_repeat->setObjectName(QStringLiteral("routine-repeat"));
    fresh->addWidget(m_repeat);

    auto* cron = new QFormLayout;
    m_cron->setObjectName(QStringLiteral("routine-cron"));
    cron->addRow(QStringLiteral("Cron expression"), m_cron);
    m_zone->setObjectName(QStringLiteral("routine-zone"));
    cron->addRow(QString(), m_zone);
    m_cronRow = holding(cron);
    fresh->addWidget(m_cronRow);
    auto* date = new QFormLayout;
    m_date->setObjectName(QStringLiteral("routine-run-at"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_date->setCalendarPopup(true);
    date->addRow(QStringLiteral("Run at"), m_date);
    m_dateRow = holding(date);
    fresh->addWidget(m_dateRow);

    fresh->addWidget(FormLook::caption(QStringLiteral(
        "New routines start paused. Review the saved instructions and schedule before enabling.")));
    fresh->addWidget(m_save, 0, Qt::AlignLeft);
    column->addWidget(create);

    RoutineView* view = m_view;
    {
        // The widgets are being filled from the view, so nothing is to be reported back. The
        // minimum goes in before the date because setting it can itself move the value shown.
        const QSignalBlocker quietCron(m_cron);
        const QSignalBlocker quietDate(m_date);
        m_cron->setText(view->schedule());
        m_date->setMinimumDateTime(view->request().clock.wallTime().toLocalTime());
        m_date->setDateTime(view->date().toLocalTime());
    }
    connect(m_name, &QLineEdit::textEdited, view, &RoutineView::setName);
    // Unlike textEdited on the line fields, textChanged also fires for text set by code, which is
    // why resetFields has to block it.
    connect(m_prompt, &QPlainTextEdit::textChanged, view, [this, view] {
        fitPrompt(*m_prompt);
        view->setPrompt(m_prompt->toPlainText());
    });
    connect(m_repeat, &QCheckBox::toggled, view, &RoutineView::setRepeating);
    connect(m_cron, &QLineEdit::textEdited, view, &RoutineView::setSchedule);
    connect(m_date, &QDateTimeEdit::dateTimeChanged, view, &RoutineView::setDate);
    connect(m_save, &QPushButton::clicked, view, &RoutineView::save);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, view, &RoutineView::reload);
    connect(view, &RoutineView::changed, this, &RoutineViewWidget::redraw);
    connect(view, &RoutineView::formReset, this, &RoutineViewWidget::resetFields);
    connect(view, &RoutineView::confirmationAsked, this, &RoutineViewWidget::askConfirmation);
    connect(view, &RoutineView::pageAsked, this, &RoutineViewWidget::showPage);
    redraw();
}

void RoutineViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once: the form's fields must outlast a sheet opened over it.
    if (event->spontaneous() || m_shown)
        return;
    // Set before the reload so that a second show during the load does not start another.
    // Spontaneous events, such as a minimised window being restored, have already been turned
    // away.
    m_shown = true;
    m_view->reload();
}

void RoutineViewWidget::redraw()
{
    const RoutineView& view = *m_view;
    m_form->setEnabled(!view.busy());
    m_cronRow->setVisible(view.repeating());
    m_dateRow->setVisible(!view.repeating());
    m_zone->setText(view.zone());
    m_save->setEnabled(view.canSave());
    // Rebuilding replaces the groups and their buttons, so it is skipped while the list equals the
    // one drawn, as when a keystroke caused the redraw. An m_drawn without a value is unequal to
    // every list, so a first answer with no routines still gets its line.
    if (view.loaded() && view.routines() != m_drawn)
        redrawRoutines();
}

void RoutineViewWidget::redrawRoutines()
{
    m_drawn = m_view->routines();
    FormLook::clear(m_saved);
    if (m_drawn->isEmpty()) {
        QLabel* none = FormLook::secondary(QStringLiteral("No routines yet."));
        none->setObjectName(QStringLiteral("routines-none"));
        m_saved->addWidget(none);
    }
    for (const Record& routine : *m_drawn)
        m_saved->addWidget(routineGroup(routine));
}

QWidget* RoutineViewWidget::routineGroup(const Record& routine)
{
    const QString id = routine.id();
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("routine-") + id);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    // The groups are built anew on a rebuild, so the open state comes from m_open, where the
    // toggle handler below keeps it by routine id.
    const bool open = m_open.contains(id);
    auto* toggle = new DisclosureButton(QStringLiteral("routine-toggle"),
                                        routine.text(QStringLiteral("name")), open);
    rows->addWidget(toggle, 0, Qt::AlignLeft);

    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("routine-details"));
    details->setVisible(open);
    auto* lines = new QVBoxLayout(details);
    lines->setContentsMargins(24, 0, 0, 0);
    lines->addWidget(FormLook::plain(routine.text(QStringLiteral("prompt"))));
    QLabel* summary = FormLook::caption(RoutineView::summary(routine));
    summary->setObjectName(QStringLiteral("routine-summary"));
    lines->addWidget(summary);
    const QString message = routine.text(QStringLiteral("message"));
    if (!message.isEmpty())
        lines->addWidget(FormLook::secondary(message));

    RoutineView* view = m_view;
    auto* buttons = new QHBoxLayout;
    // Pausing depends on the enabled flag alone, so an enabled routine that cannot be started here
    // can still be paused. A paused startable routine gets Enable, Run now and Delete; an enabled
    // one that is not startable gets Pause, Review and Delete.
    const bool enabled = routine.flag(QStringLiteral("enabled"));
    if (enabled) {
        QPushButton* pause =
            FormLook::button(QStringLiteral("routine-pause"), QStringLiteral("Pause"));
        // The lambda holds its own copy of the record, so a click acts on the routine as it was
        // drawn, even if the view's list has since been replaced.
        connect(pause, &QPushButton::clicked, view, [view, routine] {
            view->prepare(RoutineAction::pause(), routine, QStringLiteral("Pause"));
        });
        buttons->addWidget(pause);
    }
    if (RoutineView::startable(routine)) {
        if (!enabled) {
            QPushButton* enable =
                FormLook::button(QStringLiteral("routine-enable"), QStringLiteral("Enable"));
            connect(enable, &QPushButton::clicked, view, [view, routine] {
                view->prepare(RoutineAction::enable(), routine, QStringLiteral("Enable"));
            });
            buttons->addWidget(enable);
        }
        QPushButton* run =
            FormLook::button(QStringLiteral("routine-run"), QStringLiteral("Run now"));
        connect(run, &QPushButton::clicked, view, [view, routine] { view->prepareRun(routine); });
        buttons->addWidget(run);
    } else {
        QPushButton* review = FormLook::button(QStringLiteral("routine-review"),
                                               QStringLiteral("Review schedule and approvals"));
        connect(review, &QPushButton::clicked, view, &RoutineView::reviewScope);
        buttons->addWidget(review);
    }
    QPushButton* remove =
        FormLook::button(QStringLiteral("routine-delete"), QStringLiteral("Delete routine"));
    Look::makeDestructive(*remove);
    connect(remove, &QPushButton::clicked, view, [view, routine] {
        view->prepare(RoutineAction::remove(), routine, QStringLiteral("Delete"));
    });
    buttons->addWidget(remove);
    buttons->addStretch(1);
    lines->addLayout(buttons);
    rows->addWidget(details);

    // The toggle and details are both children of group and go with it, so the plain pointer lasts
    // as long as the toggle can fire.
    connect(toggle, &QToolButton::toggled, this, [this, id, details](bool opened) {
        if (opened)
            m_open.insert(id);
        else
            m_open.remove(id);
        details->setVisible(opened);
    });
    return group;
}

void RoutineViewWidget::resetFields()
{
    // The view has cleared its own values by now; the prompt's signal would otherwise call
    // setPrompt in the middle of the reset.
    const QSignalBlocker quietName(m_name);
    const QSignalBlocker quietPrompt(m_prompt);
    m_name->clear();
    m_prompt->clear();
    // The blocked textChanged did not refit the field, so it is brought back to three lines here.
    fitPrompt(*m_prompt);
}

void RoutineViewWidget::askConfirmation()
{
    QMessageBox* box =
        questionBox(QStringLiteral("routine-confirmation"),
                    QStringLiteral("Confirm routine change"), m_view->details(), this);
    QPushButton* confirm = box->addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("routine-confirm"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("routine-cancel"));
    // Enter and Escape both land on Cancel, so a change is sent by choosing Confirm on purpose.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    RoutineView* view = m_view;
    // With added buttons the result code does not say plainly which one was pressed, so the
    // clicked button is compared; closing the box another way sends nothing.
    connect(box, &QMessageBox::finished, view, [view, box, confirm] {
        if (box->clickedButton() == confirm)
            view->confirm();
    });
    box->open();
}

void RoutineViewWidget::showPage(const ServerPage& page)
{
    // The callback may run after this widget and its view are gone; the guarded pointer is null by
    // then and the reload is skipped.
    const QPointer<RoutineView> view(m_view);
    m_view->request().showPage(page, this, [view] {
        if (view)
            view->reload();
    });
}
