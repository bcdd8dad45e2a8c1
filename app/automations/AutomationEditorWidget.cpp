/*
 * Lays out the editor's page once and afterwards only changes values, visibility and enabled
 * states. Input goes from a control to a setter of AutomationEditor, and changed() brings it back
 * through redraw(), which writes the editor's state into the controls. Those writes must not count
 * as input, so they are made with signals blocked or on controls whose connected signal only
 * reports the person's own edits. The form gets its contents at the first showing, through
 * showEvent().
 */
#include "app/automations/AutomationEditorWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* field(const QString& placeholder, const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Returns the whole row, so a caller that hides it hides the label along with the control.
QWidget* labelled(const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(FormLook::plain(label));
    line->addWidget(control, 1);
    return row;
}

// Typing comes back here through redraw() with the same text. Leaving the field alone then keeps
// the cursor where it is, as setText() would move it to the end.
void setShown(QLineEdit* edit, const QString& text)
{
    if (edit->text() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

void select(QComboBox* picker, const QString& value)
{
    const QSignalBlocker quiet(picker);
    // findData() gives -1 for a value that is not in the list, and the picker then shows no
    // selection.
    picker->setCurrentIndex(picker->findData(value));
}

// The weekday names of the locale with Sunday first, as cron numbers them.
QStringList weekdays()
{
    const QLocale locale;
    QStringList names{locale.dayName(Qt::Sunday)};
    // Qt counts Monday as 1 and Sunday as 7. With Sunday put first, the index in the list is the
    // cron number: 0 for Sunday, 1 for Monday, 6 for Saturday.
    for (int day = Qt::Monday; day <= Qt::Saturday; ++day)
        names.append(locale.dayName(day));
    return names;
}

} // namespace

AutomationEditorWidget::AutomationEditorWidget(std::shared_ptr<VudiAPI> api,
                                               std::function<Record()> account, Clock& clock,
                                               QTimeZone systemZone, std::optional<Record> job,
                                               QList<Record> chats, std::function<void()> dismiss,
                                               QWidget* parent)
    : QWidget(parent), m_editor(new AutomationEditor(std::move(api), std::move(account), clock,
                                                     std::move(systemZone), std::move(job),
                                                     std::move(chats), std::move(dismiss), this)),
      m_form(new QWidget), m_problem(new Problem)
{
    setObjectName(QStringLiteral("automation-editor"));
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    m_problem->setObjectName(QStringLiteral("automation-editor-problem"));
    outer->addWidget(m_problem);

    QBoxLayout* tokenRows = nullptr;
    QGroupBox* credentials = FormLook::section(QStringLiteral("Webhook credentials"), tokenRows);
    m_credentials = credentials;
    m_credentials->setObjectName(QStringLiteral("automation-editor-credentials"));
    tokenRows->addWidget(
        FormLook::caption(QStringLiteral("Copy the token now. It is shown once.")));
    // Empty for now; redraw() fills it and shows the section once the editor has a token.
    m_token = FormLook::monospaced(QString(), 0.85);
    m_token->setObjectName(QStringLiteral("automation-editor-token"));
    tokenRows->addWidget(m_token);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("automation-editor-done"));
    connect(done, &QPushButton::clicked, m_editor, &AutomationEditor::done);
    tokenRows->addWidget(done, 0, Qt::AlignLeft);
    // Added beside m_form and not inside it, so that turning the form off during a save leaves
    // this section alone.
    outer->addWidget(m_credentials);

    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    QBoxLayout* rows = nullptr;
    column->addWidget(FormLook::section(QString(), rows));
    m_name = field(QStringLiteral("Name"), QStringLiteral("automation-name"));
    rows->addWidget(m_name);
    // The chat and trigger of a saved automation stay as saved.
    if (m_editor->creating()) {
        // The two pickers are made together or not at all, so the one test of m_chat in redraw()
        // covers m_trigger too.
        m_chat = FormLook::picker();
        m_chat->setObjectName(QStringLiteral("automation-chat"));
        m_chat->addItem(QStringLiteral("Choose a chat"), QString());
        for (const Record& chat : m_editor->chats())
            m_chat->addItem(AutomationEditor::chatLabel(chat), chat.text(QStringLiteral("id")));
        rows->addWidget(labelled(QStringLiteral("Destination chat"), m_chat));
        m_trigger = FormLook::picker();
        m_trigger->setObjectName(QStringLiteral("automation-trigger"));
        // The data of each entry is the form's kind, the same word redraw() compares to choose the
        // section shown.
        m_trigger->addItem(QStringLiteral("Repeat"), QStringLiteral("cron"));
        m_trigger->addItem(QStringLiteral("Once"), QStringLiteral("once"));
        m_trigger->addItem(QStringLiteral("Webhook"), QStringLiteral("webhook"));
        rows->addWidget(labelled(QStringLiteral("Trigger"), m_trigger));
        // activated reports only a choice by the person, so the selection redraw() makes does not
        // come back as input.
        connect(m_chat, &QComboBox::activated, this,
                [this](int index) { m_editor->setChatId(m_chat->itemData(index).toString()); });
        connect(m_trigger, &QComboBox::activated, this,
                [this](int index) { m_editor->setKind(m_trigger->itemData(index).toString()); });
    }
    m_promptLabel = FormLook::plain(QString());
    rows->addWidget(m_promptLabel);
    m_prompt = new MultiLineField;
    m_prompt->setObjectName(QStringLiteral("automation-prompt"));
    const int line = QFontMetrics(m_prompt->font()).lineSpacing();
    // Between three and ten lines of text plus 12 pixels: with a line spacing of 16, from 60 to
    // 172 pixels.
    m_prompt->setMinimumHeight(3 * line + 12);
    m_prompt->setMaximumHeight(10 * line + 12);
    rows->addWidget(m_prompt);

    // The repeat section, the once section and the webhook note are all built now, and redraw()
    // shows the one that fits the kind. Switching the trigger back and forth thus needs no
    // rebuilding.
    m_repeat = repeatSection();
    column->addWidget(m_repeat);
    m_once = onceSection();
    column->addWidget(m_once);
    m_webhook = FormLook::caption(QStringLiteral(
        "Save to get its URL and a token, shown once. A request\u2019s text replaces the saved "
        "prompt."));
    m_webhook->setObjectName(QStringLiteral("automation-webhook-note"));
    column->addWidget(m_webhook);
    outer->addWidget(m_form);

    m_save = new QPushButton(QStringLiteral("Save automation"));
    m_save->setObjectName(QStringLiteral("automation-save"));
    outer->addWidget(m_save, 0, Qt::AlignLeft);
    outer->addStretch(1);
    fillWith(this, scrolling(page));

    connect(m_name, &QLineEdit::textEdited, m_editor, &AutomationEditor::setName);
    // textChanged also fires when the text is set by code, unlike textEdited above, which is why
    // redraw() blocks it.
    connect(m_prompt, &QPlainTextEdit::textChanged, this,
            [this] { m_editor->setPrompt(m_prompt->toPlainText()); });
    connect(m_save, &QPushButton::clicked, m_editor, &AutomationEditor::startSave);
    connect(m_editor, &AutomationEditor::changed, this, &AutomationEditorWidget::redraw);
    // Sets the visibility of all parts before the page is first seen, while the form still has its
    // defaults.
    redraw();
}

// Builds the controls for every kind of recurrence at once. Those that belong to one kind sit in a
// row of their own, which redraw() shows or hides as a whole.
QWidget* AutomationEditorWidget::repeatSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* section = FormLook::section(QStringLiteral("Repeat"), rows);
    section->setObjectName(QStringLiteral("automation-repeat-section"));
    m_repeatPicker = FormLook::picker();
    m_repeatPicker->setObjectName(QStringLiteral("automation-repeat"));
    // The key travels as item data and goes back to choose(), so the label can change without
    // affecting the choice.
    for (const AutomationEditor::RepeatChoice& choice : AutomationEditor::repeatChoices())
        m_repeatPicker->addItem(choice.label, choice.key);
    rows->addWidget(labelled(QStringLiteral("Repeat"), m_repeatPicker));

    m_hourly = new QWidget;
    auto* hourly = new QHBoxLayout(m_hourly);
    hourly->setContentsMargins(0, 0, 0, 0);
    m_minuteLabel = FormLook::plain(QString());
    m_minute = new QSpinBox;
    m_minute->setObjectName(QStringLiteral("automation-minute"));
    m_minute->setRange(0, 59);
    hourly->addWidget(m_minuteLabel, 1);
    hourly->addWidget(m_minute);
    rows->addWidget(m_hourly);

    m_day = FormLook::picker();
    m_day->setObjectName(QStringLiteral("automation-day"));
    const QStringList days = weekdays();
    // The index is stored as data because it is also the cron number of the day, which
    // setWeeklyDay() expects.
    for (int day = 0; day < days.size(); ++day)
        m_day->addItem(days.at(day), day);
    m_weekly = labelled(QStringLiteral("Day"), m_day);
    rows->addWidget(m_weekly);
    m_time = new QTimeEdit;
    m_time->setObjectName(QStringLiteral("automation-time"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_timeRow = labelled(QStringLiteral("Time"), m_time);
    rows->addWidget(m_timeRow);

    m_custom = new QWidget;
    auto* custom = new QVBoxLayout(m_custom);
    custom->setContentsMargins(0, 0, 0, 0);
    m_cron = field(QStringLiteral("Cron expression"), QStringLiteral("automation-cron"));
    m_cron->setFont(Look::monospace(m_cron->font()));
    custom->addWidget(m_cron);
    custom->addWidget(
        FormLook::caption(QStringLiteral("Minute, hour, day of month, month, day of week.")));
    rows->addWidget(m_custom);
    // The form has one zone but the page has two fields for it, here and in onceSection(). Both
    // write through setTimeZone(), and redraw() brings the other into line.
    m_repeatZone = field(QStringLiteral("Time zone"), QStringLiteral("automation-zone"));
    rows->addWidget(labelled(QStringLiteral("Time zone"), m_repeatZone));

    connect(m_repeatPicker, &QComboBox::activated, this,
            [this](int index) { m_editor->choose(m_repeatPicker->itemData(index).toString()); });
    // valueChanged here and timeChanged below also fire when code sets the value, so redraw() has
    // to block both.
    connect(m_minute, &QSpinBox::valueChanged, m_editor, &AutomationEditor::setHourlyMinute);
    connect(m_day, &QComboBox::activated, this,
            [this](int index) { m_editor->setWeeklyDay(m_day->itemData(index).toInt()); });
    connect(m_time, &QTimeEdit::timeChanged, m_editor, &AutomationEditor::setTime);
    connect(m_cron, &QLineEdit::textEdited, m_editor, &AutomationEditor::setCustom);
    connect(m_repeatZone, &QLineEdit::textEdited, m_editor, &AutomationEditor::setTimeZone);
    return section;
}

// The time row and the two notes are all added here; redraw() decides which are seen from whether
// the zone is known and a time is stored.
QWidget* AutomationEditorWidget::onceSection()
{
    QBoxLayout* rows = nullptr;
    QGroupBox* section = FormLook::section(QString(), rows);
    section->setObjectName(QStringLiteral("automation-once-section"));
    m_runAt = new QDateTimeEdit;
    m_runAt->setObjectName(QStringLiteral("automation-run-at"));
    // The fields are the zone's wall clock; the editor turns them into the moment.
    m_runAt->setTimeSpec(Qt::UTC);
    m_runAt->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_runAt->setCalendarPopup(true);
    rows->addWidget(labelled(QStringLiteral("Run at"), m_runAt));
    m_unreadable =
        FormLook::orange(QStringLiteral("Its saved time could not be read. Choose when it runs."));
    m_unreadable->setObjectName(QStringLiteral("automation-run-at-unreadable"));
    rows->addWidget(m_unreadable);
    m_unknownZone = FormLook::orange(QStringLiteral(
        "Enter a time zone this device knows, such as Europe/Bucharest, to choose the time."));
    m_unknownZone->setObjectName(QStringLiteral("automation-zone-unknown"));
    rows->addWidget(m_unknownZone);
    m_onceZone = field(QStringLiteral("Time zone"), QStringLiteral("automation-once-zone"));
    rows->addWidget(labelled(QStringLiteral("Time zone"), m_onceZone));
    rows->addWidget(FormLook::caption(QStringLiteral("The time is in this zone.")));
    // A picked time may come back altered. If the zone's clocks skip from 03:00 to 04:00, picking
    // 03:30 stores a moment that redraw() shows as 04:30.
    connect(m_runAt, &QDateTimeEdit::dateTimeChanged, m_editor, &AutomationEditor::setWallClock);
    connect(m_onceZone, &QLineEdit::textEdited, m_editor, &AutomationEditor::setTimeZone);
    return section;
}

// Runs at each showing, but the editor fills the form only the first time, so hiding the page and
// showing it again keeps the entries.
void AutomationEditorWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_editor->shown();
}

// Copies the editor's state into the controls, the hidden ones included, so a section is up to
// date when it appears. It runs on every changed(), also in the middle of typing, and must not
// disturb the field in use.
void AutomationEditorWidget::redraw()
{
    const AutomationForm& form = m_editor->form();
    m_problem->setText(m_editor->problem());
    m_credentials->setVisible(m_editor->token().has_value());
    m_token->setText(m_editor->token().value_or(QString()));
    m_form->setEnabled(!m_editor->busy());
    m_save->setEnabled(m_editor->canSave());

    setShown(m_name, form.name);
    // Null when a saved automation is edited, as the pickers are then not made.
    if (m_chat) {
        select(m_chat, form.chatId);
        select(m_trigger, form.kind);
    }
    m_promptLabel->setText(m_editor->promptLabel());
    // setPlainText() resets the cursor and the undo history, so it is called only when the text
    // really differs.
    if (m_prompt->toPlainText() != form.prompt) {
        const QSignalBlocker quiet(m_prompt);
        m_prompt->setPlainText(form.prompt);
    }

    m_repeat->setVisible(form.kind == QLatin1String("cron"));
    m_once->setVisible(form.kind == QLatin1String("once"));
    m_webhook->setVisible(form.kind == QLatin1String("webhook"));

    const Recurrence& recurrence = m_editor->recurrence();
    const Recurrence::Kind kind = recurrence.kind();
    select(m_repeatPicker, m_editor->repeatKey());
    m_hourly->setVisible(kind == Recurrence::Kind::Hourly);
    m_minuteLabel->setText(QStringLiteral("Minute past the hour: ") +
                           QString::number(recurrence.minute()));
    {
        // Unblocked, a new value would reach setHourlyMinute() and turn whatever recurrence is
        // chosen into an hourly one.
        const QSignalBlocker quiet(m_minute);
        m_minute->setValue(recurrence.minute());
    }
    m_weekly->setVisible(kind == Recurrence::Kind::Weekly);
    {
        const QSignalBlocker quiet(m_day);
        m_day->setCurrentIndex(m_day->findData(recurrence.day()));
    }
    m_timeRow->setVisible(kind == Recurrence::Kind::Daily || kind == Recurrence::Kind::Weekdays ||
                          kind == Recurrence::Kind::Weekly);
    {
        // Unblocked, this would call setTime(), which sets the recurrence and signals changed()
        // while this redraw is still under way.
        const QSignalBlocker quiet(m_time);
        m_time->setTime(m_editor->time());
    }
    m_custom->setVisible(kind == Recurrence::Kind::Custom);
    // While the person types, the field is left alone even if the recurrence's text differs from
    // it. Without focus it follows the recurrence, for example right after "Custom (cron)" is
    // picked.
    if (kind == Recurrence::Kind::Custom && !m_cron->hasFocus())
        setShown(m_cron, recurrence.text());
    setShown(m_repeatZone, form.timeZone);
    setShown(m_onceZone, form.timeZone);

    const std::optional<QDateTime> wallClock = m_editor->wallClock();
    // The parent is the row made by labelled(), so the "Run at" label goes away with the field.
    m_runAt->parentWidget()->setVisible(wallClock.has_value());
    if (wallClock) {
        // Unblocked, this would store the displayed time as if the person had picked it. A form
        // without a time would then get the present moment, and the note that its time could not
        // be read would vanish.
        const QSignalBlocker quiet(m_runAt);
        m_runAt->setDateTime(*wallClock);
    }
    // This note needs a known zone and no stored time, the one below an unknown zone, so the two
    // are never shown together.
    m_unreadable->setVisible(wallClock && !form.runAt);
    m_unknownZone->setVisible(!wallClock);
}
