/*
 * Shows one automation and passes a manager's clicks on to its AutomationDetail, which holds the
 * state and does the loading and sending. The constructor lays out a fixed frame, with the problem
 * on top and an area for sections below it, and asks for a first load. From then on redraw()
 * answers changed() by emptying that area and building the sections again from the model, so no
 * section is updated in place. Deleting and replacing the token go through a confirmation first;
 * the other actions start at once.
 */
#include "app/automations/AutomationDetailWidget.h"

#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Tone.h"
#include "client/actions/ActionKit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QString text(const Record& automation, const char* key)
{
    return automation.text(QString::fromLatin1(key));
}

// A label and its value on one line; the value is server text, shown plain.
QWidget* labelled(const QString& label, const QString& value, const QString& name)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(RowLook::secondary(label, 1.0));
    QLabel* shown = FormLook::plain(value);
    shown->setObjectName(name);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives the value all the width the label leaves, so its right alignment reaches
    // the end of the row.
    row->addWidget(shown, 1);
    return line;
}

// The address and the token are copied by hand: monospaced and selectable.
SelectableText* copyable(const QString& value, const QString& name)
{
    SelectableText* shown = FormLook::selectable(value);
    shown->setObjectName(name);
    shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return shown;
}

// "queued" reads "Queued", "needs_input" reads "Needs Input".
QString statusWords(QString status)
{
    // The string came by value, so changing it in place leaves the caller's text alone.
    status.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool start = true;
    for (QChar& character : status) {
        if (start && character.isLetter())
            character = character.toUpper();
        // Only the first character of a word can be raised. In "2nd_try" the digit uses up the
        // start, so the result is "2nd Try".
        start = character.isSpace();
    }
    return status;
}

} // namespace

// The AutomationDetail is a child of this widget and lives as long as it does. m_problem and
// m_sections start without a parent and get one when they are added to the page's column.
AutomationDetailWidget::AutomationDetailWidget(std::shared_ptr<VudiAPI> api,
                                               const ChatList& chatList, Record initial,
                                               std::function<void()> dismiss, Edit edit,
                                               QWidget* parent)
    : QWidget(parent), m_detail(new AutomationDetail(std::move(api), chatList, std::move(initial),
                                                     std::move(dismiss), this)),
      m_edit(std::move(edit)), m_problem(new Problem), m_sections(new QVBoxLayout)
{
    setObjectName(QStringLiteral("automation-detail"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_problem->setObjectName(QStringLiteral("automation-problem"));
    column->addWidget(m_problem);
    // The sections have a layout of their own, so clearing it in redraw() leaves the problem above
    // and the stretch below in place.
    column->addLayout(m_sections);
    column->addStretch(1);
    fillWith(this, scrolling(page));
    // Connected before the reload below, so that no change the load reports is missed.
    connect(m_detail, &AutomationDetail::changed, this, &AutomationDetailWidget::redraw);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut belongs to the widget and not to a section, so it outlives a redraw and still
    // works while the sections are off.
    connect(refresh, &QShortcut::activated, m_detail, &AutomationDetail::reload);
    // Draws the record the list handed over at once; the load that follows can then replace it and
    // bring the runs.
    redraw();
    m_detail->reload();
}

// The order of the calls here is the order on the page. A control made by a section lasts only
// until the next redraw, so anything that must last longer belongs in m_detail.
void AutomationDetailWidget::redraw()
{
    const Record& automation = m_detail->current();
    m_problem->setText(m_detail->problem());
    // Without this, each change would add another set of sections below the last one.
    FormLook::clear(m_sections);
    const QString message = text(automation, "message");
    if (!message.isEmpty()) {
        QLabel* note = FormLook::plain(message);
        note->setObjectName(QStringLiteral("automation-message"));
        setTone(*note, Tone::warning);
        note->setWordWrap(true);
        m_sections->addWidget(note);
    }
    // credentials() dereferences the token, so it may only be called under this test.
    if (m_detail->token())
        m_sections->addWidget(credentials());
    m_sections->addWidget(automationSection());
    if (text(automation, "kind") == QLatin1String("webhook"))
        m_sections->addWidget(webhookSection());
    m_sections->addWidget(runsSection());
    if (m_detail->canManage())
        m_sections->addWidget(manageSection());
    // Runs after the last section is added, so that each gets the state. Turning a section off
    // turns its children off too, while turning it on leaves a button that was disabled by itself,
    // such as "Run now" without a saved prompt, still off. A layout item that is no widget gives
    // null and is passed over.
    for (int index = 0; index < m_sections->count(); ++index) {
        if (QWidget* section = m_sections->itemAt(index)->widget())
            section->setEnabled(!m_detail->busy());
    }
}

QWidget* AutomationDetailWidget::credentials()
{
    QBoxLayout* rows = nullptr;
    // section() sets `rows` to the layout that takes the rows below; the other sections are built
    // the same way.
    QWidget* section = FormLook::section(QStringLiteral("Webhook credentials"), rows);
    section->setObjectName(QStringLiteral("automation-credentials"));
    rows->addWidget(RowLook::secondary(QStringLiteral("Copy the token now. It is shown once.")));
    rows->addWidget(copyable(m_detail->url(), QStringLiteral("automation-credentials-url")));
    rows->addWidget(copyable(*m_detail->token(), QStringLiteral("automation-token")));
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("automation-token-done"));
    // With the token gone from the model, redraw() no longer makes this section.
    connect(done, &QPushButton::clicked, m_detail, &AutomationDetail::clearToken);
    rows->addWidget(done, 0, Qt::AlignLeft);
    return section;
}

// A manager gets the switch and "Run now"; anyone else gets the state in words in place of the
// switch.
QWidget* AutomationDetailWidget::automationSection()
{
    const Record& automation = m_detail->current();
    const QString kind = text(automation, "kind");
    const bool enabled = ActionKit::isTrue(automation, QStringLiteral("enabled"));
    QBoxLayout* rows = nullptr;
    QWidget* section = FormLook::section(QStringLiteral("Automation"), rows);
    if (m_detail->canManage()) {
        auto* on = new QCheckBox(QStringLiteral("On"));
        on->setObjectName(QStringLiteral("automation-on"));
        on->setChecked(enabled);
        // The switch keeps the stored value until the reload after the server's answer.
        connect(on, &QCheckBox::clicked, this, [this, on, enabled](bool wanted) {
            // Setting the box back does not call this handler again, because setChecked() does not
            // emit clicked. On a paused automation a click gives `wanted` as true, the box returns
            // to unticked and toggle(true) is sent. The box is set before start(), since a redraw
            // that follows from the action clears the section it is in.
            on->setChecked(enabled);
            m_detail->start(AutomationAction::toggle(wanted));
        });
        rows->addWidget(on);
        if (!enabled)
            rows->addWidget(RowLook::secondary(
                QStringLiteral("Paused: nothing is sent until you turn it on.")));
    } else {
        rows->addWidget(labelled(QStringLiteral("State"), AutomationDetail::state(automation),
                                 QStringLiteral("automation-state")));
    }
    // A webhook runs when it is called, so it gets no schedule row; its address has a section of
    // its own.
    if (kind != QLatin1String("webhook"))
        rows->addWidget(labelled(QStringLiteral("Schedule"), AutomationDetail::schedule(automation),
                                 QStringLiteral("automation-schedule")));
    const QString nextRun = text(automation, "nextRunAt");
    // The stored time is shown only while the automation is on and repeats. One that runs once
    // already has its time in the schedule row.
    if (enabled && kind == QLatin1String("cron") && !nextRun.isEmpty())
        rows->addWidget(
            labelled(QStringLiteral("Next run"), nextRun, QStringLiteral("automation-next-run")));
    rows->addWidget(
        labelled(QStringLiteral("Chat"), m_detail->chatTitle(), QStringLiteral("automation-chat")));
    const QString prompt = text(automation, "prompt");
    rows->addWidget(labelled(
        kind == QLatin1String("webhook") ? QStringLiteral("Saved prompt")
                                         : QStringLiteral("Prompt"),
        prompt.isEmpty() ? QStringLiteral("None: each request sends its own text.") : prompt,
        QStringLiteral("automation-prompt")));
    if (m_detail->canManage()) {
        auto* run = new QPushButton(QStringLiteral("Run now"));
        run->setObjectName(QStringLiteral("automation-run"));
        run->setEnabled(m_detail->canRun());
        // No target is passed, so the run is for the automation that is current at the click.
        connect(run, &QPushButton::clicked, m_detail,
                [this] { m_detail->start(AutomationAction::run()); });
        rows->addWidget(run, 0, Qt::AlignLeft);
    }
    return section;
}

QWidget* AutomationDetailWidget::webhookSection()
{
    QBoxLayout* rows = nullptr;
    QWidget* section = FormLook::section(QStringLiteral("Webhook"), rows);
    rows->addWidget(copyable(m_detail->url(), QStringLiteral("automation-url")));
    if (m_detail->canManage()) {
        auto* rotate = new QPushButton(QStringLiteral("New token\u2026"));
        rotate->setObjectName(QStringLiteral("automation-new-token"));
        // A copy, since current() returns a reference into the model and a load may replace the
        // record. The question asked later then names the automation this button was drawn for.
        const Record automation = m_detail->current();
        connect(rotate, &QPushButton::clicked, this,
                [this, automation] { confirmNewToken(automation); });
        rows->addWidget(rotate, 0, Qt::AlignLeft);
    }
    rows->addWidget(RowLook::secondary(
        QStringLiteral("Shown once when it is made. A new one stops the old one.")));
    return section;
}

// Tells three cases apart: no list yet reads "Loading…", an empty list reads "No runs yet.", and
// otherwise each run from shownRuns() gets a line.
QWidget* AutomationDetailWidget::runsSection()
{
    QBoxLayout* rows = nullptr;
    QWidget* section = FormLook::section(QStringLiteral("Runs"), rows);
    section->setObjectName(QStringLiteral("automation-runs"));
    if (!m_detail->runs()) {
        rows->addWidget(RowLook::secondary(QStringLiteral("Loading\u2026")));
        return section;
    }
    if (m_detail->runs()->isEmpty())
        rows->addWidget(RowLook::secondary(QStringLiteral("No runs yet."), 1.0));
    int index = 0;
    for (const Record& run : m_detail->shownRuns()) {
        auto* line = new QWidget;
        // Lines are named by position, so the top one is "automation-run-0" whichever run it
        // shows. The cancel button below is named by the run's id instead.
        line->setObjectName(QStringLiteral("automation-run-") + QString::number(index++));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->addWidget(FormLook::plain(statusWords(text(run, "status"))));
        texts->addWidget(RowLook::secondary(text(run, "createdAt"), 0.75));
        const QString message = text(run, "message");
        if (!message.isEmpty())
            texts->addWidget(RowLook::secondary(message));
        row->addLayout(texts, 1);
        // Compares the status as stored, not the words made for display: "queued" matches,
        // "Queued" would not.
        if (text(run, "status") == QLatin1String("queued") && m_detail->canManage()) {
            auto* cancel = new QPushButton(QStringLiteral("Cancel prompt"));
            cancel->setObjectName(QStringLiteral("automation-cancel-") + text(run, "id"));
            // The run is captured by value, because the list this loop goes through is gone by the
            // time of a click.
            connect(cancel, &QPushButton::clicked, m_detail,
                    [this, run] { m_detail->start(AutomationAction::cancel(run)); });
            row->addWidget(cancel, 0, Qt::AlignVCenter);
        }
        rows->addWidget(line);
    }
    return section;
}

QWidget* AutomationDetailWidget::manageSection()
{
    auto* section = new QWidget;
    auto* row = new QHBoxLayout(section);
    row->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("automation-edit"));
    // Copied so that the edit callback gets the record this button was drawn with; the next redraw
    // makes a new button with a new copy.
    const Record automation = m_detail->current();
    connect(edit, &QPushButton::clicked, this, [this, automation] { m_edit(automation); });
    row->addWidget(edit);
    auto* remove = new QPushButton(QStringLiteral("Delete automation"));
    remove->setObjectName(QStringLiteral("automation-delete"));
    connect(remove, &QPushButton::clicked, this, &AutomationDetailWidget::confirmDelete);
    row->addWidget(remove);
    row->addStretch(1);
    return section;
}

// open() returns at once, so the delete hangs on a click of the action button and nothing is sent
// if the person backs out. The action has no target and so takes the current automation.
void AutomationDetailWidget::confirmDelete()
{
    const Confirmation asked = confirmation(
        QStringLiteral("automation-delete-confirm"), QStringLiteral("Delete automation?"),
        QStringLiteral("Future triggers and queued prompts are removed. A prompt already running "
                       "carries on in its chat."),
        QStringLiteral("Delete"), QStringLiteral("automation-delete-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_detail,
            [this] { m_detail->start(AutomationAction::remove()); });
    asked.box->open();
}

// The question and the action use the same record, so the token replaced is that of the automation
// named in the title, even if a load has changed the current one meanwhile.
void AutomationDetailWidget::confirmNewToken(const Record& automation)
{
    const Confirmation asked = confirmation(
        QStringLiteral("automation-token-confirm"),
        composed(QStringLiteral("Replace the token of \u201c%1\u201d?"),
                 {text(automation, "name")}),
        QStringLiteral("The current token stops working at once. Apps that call this webhook "
                       "fail until you give them the new one, shown once."),
        QStringLiteral("Replace token"), QStringLiteral("automation-token-confirmed"), this);
    // `automation` is a reference that need not last until the click, so the handler keeps its own
    // copy.
    connect(asked.action, &QPushButton::clicked, m_detail,
            [this, automation] { m_detail->start(AutomationAction::newToken(), automation); });
    asked.box->open();
}
