/*
 * Draws one task as a scrolling column and passes clicks on to its TaskPage, which holds the task,
 * the typed message and any step awaiting confirmation. The page's changed signal runs redraw,
 * which rebuilds the header, standing and closing parts from nothing, updates the guidance
 * controls in place and rebuilds the middle only when it has to. The messageChanged signal
 * refreshes the guidance controls alone. Once drawn, redraw checks the page for a pending step, a
 * drafted skill or a chat to inspect and opens what belongs to it, so dialogs follow from page
 * state and not directly from clicks.
 */
#include "app/tasks/TaskPageWidget.h"

#include "app/computers/FileInspectorWidget.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/Confirmation.h"
#include "app/kit/DisclosureButton.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"
#include "app/tasks/ConsentCardWidget.h"
#include "app/tasks/TaskPage.h"
#include "app/tasks/TaskSections.h"
#include "app/tasks/TaskWords.h"
#include "client/async/TaskSlot.h"
#include "client/documents/ServerPage.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using FormLook::selectable;

// Hands back the same pointer with its own type, so calls can be nested inside addWidget or
// disclosure.
template <class Text> Text* small(Text* label, bool monospaced = false)
{
    label->setFont(monospaced ? Look::monospace(label->font(), 0.85)
                              : Look::scaled(label->font(), 0.85));
    return label;
}

// Takes the symbol first and the object name last, the reverse of FormLook::button; an empty
// symbolName is passed for the text-only buttons.
QPushButton* button(const QString& symbolName, const QString& text, const QString& name)
{
    return FormLook::button(name, text, symbolName);
}

// A group that reveals `content` when opened; `open` keeps its state across redraws.
QWidget* disclosure(const QString& title, QWidget* content, const QString& name, bool& open)
{
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new DisclosureButton(name, title, open);
    column->addWidget(toggle);
    column->addWidget(content);
    // By now the layout has made content a child of group, so showing it cannot open a separate
    // window.
    content->setVisible(open);
    // The handler writes through the reference long after this function has returned, so `open`
    // must outlive the group; callers pass members of the page widget, not locals.
    QObject::connect(toggle, &QToolButton::toggled, content, [content, &open](bool shown) {
        open = shown;
        content->setVisible(shown);
    });
    return group;
}

// The guidance field grows with its text from two lines to six.
void fitField(QPlainTextEdit& field)
{
    // The layout of a plain text edit reports its document height in lines, not pixels, so this is
    // a line count that includes wrapped lines.
    const int textLines = static_cast<int>(field.document()->size().height());
    const int lines = std::clamp(textLines, 2, 6);
    const int frame =
        field.frameWidth() * 2 + static_cast<int>(field.document()->documentMargin()) * 2;
    // With a line spacing of 16, a frame of 1 and a document margin of 4, one line of text is
    // clamped to 2 and gives 2 * 16 + 2 + 8 = 42 pixels; nine lines are clamped to 6 and give 106.
    field.setFixedHeight(lines * QFontMetrics(field.font()).lineSpacing() + frame);
}

// Adds an empty nested layout that fixes a part's place in the column, so the part can be cleared
// and refilled later without disturbing the order of its neighbours.
QBoxLayout* holder(QVBoxLayout* column)
{
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(rows);
    return rows;
}

using Look::makeDestructive;

} // namespace

// The page object is a child of this widget and lives as long as it does. The four holders get
// their values only in the body, so nothing may call redraw before they are all set.
TaskPageWidget::TaskPageWidget(TasksRequest request, QString id, QWidget* parent)
    : QWidget(parent), m_page(new TaskPage(std::move(request), std::move(id), this)),
      m_body(new QWidget), m_problem(new Problem),
      m_progress(FormLook::secondary(QStringLiteral("Loading…"))), m_guidance(nullptr),
      m_field(new MultiLineField),
      m_send(button({}, QStringLiteral("Send message"), QStringLiteral("task-send"))),
      m_redirect(button({}, QStringLiteral("Redirect"), QStringLiteral("task-redirect"))),
      m_resume(button({}, QStringLiteral("Resume task"), QStringLiteral("task-resume"))),
      m_stop(button({}, QStringLiteral("Stop"), QStringLiteral("task-stop")))
{
    setObjectName(QStringLiteral("task-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 0);
    auto* title = new QLabel(QStringLiteral("Task"));
    title->setFont(Look::scaled(font(), 1.2, QFont::DemiBold));
    auto* refresh = button(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"),
                           QStringLiteral("task-refresh"));
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(refresh);
    outer->addLayout(bar);

    auto* column = new QVBoxLayout(m_body);
    m_problem->setObjectName(QStringLiteral("task-problem"));
    column->addWidget(m_problem);
    m_progress->setObjectName(QStringLiteral("task-progress"));
    column->addWidget(m_progress);
    m_header = holder(column);
    m_middle = holder(column);
    m_standing = holder(column);

    // An out parameter: FormLook::section points it at the layout that takes the group's rows. The
    // draw methods use `rows` in the same way.
    QBoxLayout* guide = nullptr;
    auto* guidance = FormLook::section(QStringLiteral("Guide this task"), guide);
    guidance->setObjectName(QStringLiteral("task-guidance"));
    m_guidance = guidance;
    m_field->setObjectName(QStringLiteral("task-message"));
    m_field->setPlaceholderText(QStringLiteral("Message or new objective"));
    m_field->setTabChangesFocus(true);
    fitField(*m_field);
    guide->addWidget(m_field);
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(m_send);
    sendRow->addWidget(m_redirect);
    sendRow->addStretch(1);
    guide->addLayout(sendRow);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(m_resume);
    makeDestructive(*m_stop);
    endRow->addWidget(m_stop);
    endRow->addStretch(1);
    guide->addLayout(endRow);
    column->addWidget(guidance);

    m_closing = holder(column);
    column->addStretch(1);
    // Only m_body scrolls; the title and the refresh button stay in place above it.
    outer->addWidget(scrolling(m_body), 1);

    // The page keeps the message and redrawGuidance puts the page's copy back into the field, so
    // each edit has to be passed on here or the next redraw would work from old text.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField(*m_field);
        m_page->setMessage(m_field->toPlainText());
    });
    // Typing must not run the full redraw, which would rebuild whole sections at each keystroke.
    connect(m_page, &TaskPage::messageChanged, this, &TaskPageWidget::redrawGuidance);
    connect(m_send, &QPushButton::clicked, m_page, &TaskPage::sendMessage);
    connect(m_redirect, &QPushButton::clicked, m_page, &TaskPage::askRedirect);
    connect(m_resume, &QPushButton::clicked, m_page, &TaskPage::askResume);
    connect(m_stop, &QPushButton::clicked, m_page, &TaskPage::askStop);
    connect(refresh, &QPushButton::clicked, m_page, &TaskPage::reload);
    // A shortcut's default context is the whole window, so the platform's refresh key works
    // wherever the focus is in the window that holds this page.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, m_page, &TaskPage::reload);
    connect(m_page, &TaskPage::changed, this, &TaskPageWidget::redraw);
    // Draws the state before any load, with the progress line standing in for the sections.
    redraw();
}

TaskPageWidget::~TaskPageWidget()
{
    // The pointer reads null if the box is already destroyed. A box still there is scheduled for
    // deletion, so it cannot outlast the page that asked its question.
    if (m_question)
        m_question->deleteLater();
}

void TaskPageWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Those keep what is drawn; a show made by the program, the first one included,
    // fetches the task anew.
    if (!event->spontaneous())
        m_page->reload();
}

void TaskPageWidget::redraw()
{
    // A task without an id counts as not loaded yet.
    const bool loaded = !m_page->task().text(QStringLiteral("id")).isEmpty();
    m_problem->setText(m_page->problem());
    // Progress shows only while there is neither a task nor a problem. If a reload fails after an
    // earlier success, the old task stays drawn with the problem above it.
    m_progress->setVisible(!loaded && !m_page->problem());
    // The refresh button and its shortcut belong to the outer widget, so they stay enabled while a
    // step is running.
    m_body->setEnabled(!m_page->busy());
    FormLook::clear(m_header);
    FormLook::clear(m_standing);
    FormLook::clear(m_closing);
    if (loaded) {
        drawHeader();
        drawStanding();
        drawClosing();
    }
    // Runs without a loaded task too, since it then has to take away what the middle showed
    // before.
    redrawMiddle();
    redrawGuidance();
    // These three come last because they can open windows or change the page, which may start
    // another redraw; the sections are complete by then.
    followPending();
    followSkill();
    followInspect();
}

// Changes existing widgets and never recreates them, so the field keeps its focus while the person
// types. Stop has no condition of its own: it shows whenever the group does.
void TaskPageWidget::redrawGuidance()
{
    const Record task = m_page->task();
    showText(*m_field, m_page->message());
    m_guidance->setVisible(m_page->guides());
    const bool field = m_page->offersField();
    m_field->setVisible(field);
    m_send->setVisible(field);
    m_redirect->setVisible(field);
    // Redirect needs a usable message just as Send does, so both follow canSend.
    m_send->setEnabled(m_page->canSend());
    m_redirect->setEnabled(m_page->canSend());
    m_resume->setVisible(TaskWords::resumable(task));
}

void TaskPageWidget::drawHeader()
{
    const Record task = m_page->task();
    QBoxLayout* rows = nullptr;
    auto* header = FormLook::section({}, rows);
    header->setObjectName(QStringLiteral("task-header"));

    QLabel* state = FormLook::plain(TaskWords::label(task));
    state->setObjectName(QStringLiteral("task-state"));
    state->setFont(Look::scaled(font(), 0.85, QFont::Bold));
    switch (TaskSections::stateTone(task)) {
    case TaskSections::Tone::Failure:
        setTone(*state, Tone::failure);
        break;
    case TaskSections::Tone::Warning:
        setTone(*state, Tone::warning);
        break;
    case TaskSections::Tone::Plain:
        Look::makeSecondary(*state);
        break;
    }
    rows->addWidget(state);
    QLabel* title = FormLook::plain(TaskWords::title(task));
    title->setObjectName(QStringLiteral("task-title"));
    title->setFont(Look::scaled(font(), 1.1, QFont::DemiBold));
    rows->addWidget(title);
    rows->addWidget(FormLook::caption(TaskSections::revisionLine(task)));
    const QString blocker = task.object(QStringLiteral("blocker")).text(QStringLiteral("message"));
    if (!blocker.isEmpty())
        rows->addWidget(FormLook::plain(blocker));
    // The open flag is a member, so instructions the person has unfolded stay unfolded when a
    // reload rebuilds the header.
    rows->addWidget(disclosure(QStringLiteral("Full instructions"),
                               selectable(task.text(QStringLiteral("objective"))),
                               QStringLiteral("task-instructions"), m_instructionsOpen));
    for (const QString& criterion : task.strings(QStringLiteral("acceptance")))
        rows->addWidget(FormLook::secondary(QStringLiteral("• ") + criterion));
    m_header->addWidget(header);
}

void TaskPageWidget::redrawMiddle()
{
    const Record task = m_page->task();
    const bool loaded = !task.text(QStringLiteral("id")).isEmpty();
    // Without a task the kind is -1, the value m_middleKind starts with, so the first redraw
    // returns early and leaves the holder empty.
    const int kind = loaded ? static_cast<int>(TaskSections::middle(task, m_page->events())) : -1;
    ConsentCard* card = m_page->consentCard();
    // The card redraws itself; rebuilding it would drop its open dialog.
    if (kind == m_middleKind && card == m_middleCard &&
        kind != static_cast<int>(TaskSections::Middle::Posts))
        return;
    // Kind and card are compared together because the kind can stay Consent while the card goes
    // from null to a real one, which must be drawn then. The stored card pointer is only compared,
    // never followed.
    m_middleKind = kind;
    m_middleCard = card;
    FormLook::clear(m_middle);
    QBoxLayout* rows = nullptr;
    switch (static_cast<TaskSections::Middle>(kind)) {
    case TaskSections::Middle::Posts: {
        auto* posts = FormLook::section(QStringLiteral("Proposed posts"), rows);
        posts->setObjectName(QStringLiteral("task-posts"));
        rows->addWidget(FormLook::plain(
            QStringLiteral("Each post Tavro wants to send has its own card, with exactly what it "
                           "sends and where. Review them on the web.")));
        auto* review = button(QStringLiteral("globe"), QStringLiteral("Review posts on the web"),
                              QStringLiteral("task-review-posts"));
        connect(review, &QPushButton::clicked, this, [this] {
            m_page->request().showWeb(ServerPage(ServerPage::Kind::Task, m_page->id()), this);
        });
        rows->addWidget(review, 0, Qt::AlignLeft);
        m_middle->addWidget(posts);
        break;
    }
    case TaskSections::Middle::Consent:
        if (card)
            m_middle->addWidget(new ConsentCardWidget(*card));
        break;
    case TaskSections::Middle::LoadingPackage: {
        auto* loading = FormLook::section({}, rows);
        loading->setObjectName(QStringLiteral("task-package-loading"));
        rows->addWidget(FormLook::secondary(QStringLiteral("Loading the package…")));
        m_middle->addWidget(loading);
        break;
    }
    case TaskSections::Middle::None:
        break;
    }
}

void TaskPageWidget::drawStanding()
{
    const Record task = m_page->task();
    QBoxLayout* rows = nullptr;
    if (const std::optional<QString> title = TaskSections::pausedTitle(task)) {
        auto* paused = FormLook::section(*title, rows);
        paused->setObjectName(QStringLiteral("task-paused"));
        rows->addWidget(FormLook::plain(TaskSections::pausedText(task)));
        rows->addWidget(FormLook::caption(
            QStringLiteral("Review what already ran, then resume this task here if you want it "
                           "to continue. A new attempt may repeat unfinished steps.")));
        m_standing->addWidget(paused);
    }

    const std::optional<Record> conversation = m_page->conversation();
    const std::optional<Record> voda = m_page->vodaChat();
    if (conversation || voda) {
        auto* section = FormLook::section(QStringLiteral("Conversation"), rows);
        section->setObjectName(QStringLiteral("task-conversation"));
        if (conversation) {
            auto* open = button(QStringLiteral("bubble.left.and.bubble.right"),
                                QStringLiteral("Open task conversation"),
                                QStringLiteral("task-open-conversation"));
            // The click comes after this method has returned and perhaps after a reload, so the
            // handler keeps its own copy of the chat.
            const Record chat = *conversation;
            connect(open, &QPushButton::clicked, this,
                    [this, chat] { m_page->request().finish(chat); });
            rows->addWidget(open, 0, Qt::AlignLeft);
        }
        if (voda) {
            if (m_page->offersControl()) {
                auto* control = button({},
                                       m_page->controlReturns() ? QStringLiteral("Return to Tavro")
                                                                : QStringLiteral("Take control"),
                                       QStringLiteral("task-control"));
                // toggleControl is a coroutine and a click handler cannot wait for it, so
                // runDetached takes over the task. With the page as context, the connection ends
                // when the page is destroyed.
                connect(control, &QPushButton::clicked, m_page, [page = m_page] {
                    runDetached(page->toggleControl(), QStringLiteral("steering a Voda session"));
                });
                rows->addWidget(control, 0, Qt::AlignLeft);
            }
            auto* review =
                button(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Review changes"),
                       QStringLiteral("task-review-changes"));
            const Record chat = *voda;
            // Only records the chat on the page; followInspect opens the sheet during a redraw.
            connect(review, &QPushButton::clicked, this,
                    [this, chat] { m_page->setInspect(chat); });
            rows->addWidget(review, 0, Qt::AlignLeft);
        }
        m_standing->addWidget(section);
    }

    const QString text = TaskSections::resultText(task);
    // The result is the last section here, so returning early skips nothing else. Its checks and
    // files are left out too when there is no text; a new section that does not depend on the
    // result belongs above this line.
    if (text.isEmpty())
        return;
    auto* result = FormLook::section(TaskSections::resultTitle(task), rows);
    result->setObjectName(QStringLiteral("task-result"));
    rows->addWidget(selectable(text));
    if (const std::optional<QString> evidence = TaskSections::evidence(task))
        rows->addWidget(disclosure(QStringLiteral("Evidence"), small(selectable(*evidence), true),
                                   QStringLiteral("task-evidence"), m_evidenceOpen));
    if (TaskSections::filesChanged(m_page->links()))
        rows->addWidget(small(FormLook::orange(
            QStringLiteral("The files have changed since this result was recorded."))));
    const Record own = task.object(QStringLiteral("result"));
    for (const Record& check : own.records(QStringLiteral("checks")))
        rows->addWidget(small(FormLook::plain(TaskSections::checkLine(check)), true));
    for (const QString& path : own.strings(QStringLiteral("files"))) {
        // With a chat to inspect, each path becomes a button, but every one of them opens that
        // chat's changes as a whole and not the single file. Otherwise the path is plain text.
        if (voda) {
            // "&" in a path is no shortcut mark.
            auto* file = new QPushButton(FormLook::asWritten(path));
            file->setFont(Look::monospace(file->font(), 0.85));
            Look::makeBorderless(*file);
            const Record chat = *voda;
            connect(file, &QPushButton::clicked, this, [this, chat] { m_page->setInspect(chat); });
            rows->addWidget(file, 0, Qt::AlignLeft);
        } else {
            rows->addWidget(small(FormLook::plain(path), true));
        }
    }
    m_standing->addWidget(result);
}

void TaskPageWidget::drawClosing()
{
    const Record task = m_page->task();
    QBoxLayout* rows = nullptr;
    // Only a completed task can be saved as a skill. The finished draft comes back through the
    // page's skill value, which followSkill picks up.
    if (task.text(QStringLiteral("state")) == QLatin1String("completed")) {
        auto* skill = FormLook::section({}, rows);
        auto* save = button(QStringLiteral("graduationcap"), QStringLiteral("Save as skill"),
                            QStringLiteral("task-save-skill"));
        connect(save, &QPushButton::clicked, m_page, [page = m_page] {
            runDetached(page->draftSkill(), QStringLiteral("drafting a skill"));
        });
        rows->addWidget(save, 0, Qt::AlignLeft);
        m_closing->addWidget(skill);
    }

    const QList<Record> dispatches = TaskSections::dispatches(m_page->links());
    if (!dispatches.isEmpty()) {
        auto* work = FormLook::section(QStringLiteral("Work"), rows);
        work->setObjectName(QStringLiteral("task-work"));
        for (const Record& link : dispatches) {
            auto* row = new QVBoxLayout;
            row->setSpacing(2);
            row->addWidget(FormLook::plain(TaskSections::workHeading(link)));
            if (const std::optional<QString> proof = TaskSections::workProof(link))
                row->addWidget(small(FormLook::plain(*proof)));
            if (const QString reported = TaskSections::reported(link); !reported.isEmpty())
                row->addWidget(FormLook::caption(reported));
            rows->addLayout(row);
        }
        m_closing->addWidget(work);
    }

    const QList<Record> refs = task.records(QStringLiteral("refs"));
    if (!refs.isEmpty()) {
        auto* sources = FormLook::section(QStringLiteral("Sources"), rows);
        sources->setObjectName(QStringLiteral("task-sources"));
        for (const Record& ref : refs) {
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            row->addWidget(FormLook::plain(TaskSections::sourceTitle(ref)));
            row->addWidget(FormLook::secondary(TaskSections::sourceStatus(ref)));
            row->addStretch(1);
            rows->addLayout(row);
        }
        m_closing->addWidget(sources);
    }

    if (!m_page->events().isEmpty()) {
        auto* activity = FormLook::section(QStringLiteral("Activity"), rows);
        activity->setObjectName(QStringLiteral("task-activity"));
        // Events appear in the order the page holds them; one without a summary still gets its
        // word.
        for (const Record& event : m_page->events()) {
            auto* row = new QVBoxLayout;
            row->setSpacing(2);
            QLabel* word = FormLook::plain(TaskWords::event(event));
            word->setFont(Look::scaled(font(), 0.95, QFont::Medium));
            row->addWidget(word);
            const QString summary = event.text(QStringLiteral("summary"));
            if (!summary.isEmpty()) {
                auto* clamped = new ClampedLabel(4);
                clamped->setText(summary);
                small(clamped);
                Look::makeSecondary(*clamped);
                row->addWidget(clamped);
            }
            rows->addLayout(row);
        }
        m_closing->addWidget(activity);
    }
}

// Brings the confirmation box in line with the page: no pending step closes an open box, and a
// pending step without a box opens one.
void TaskPageWidget::followPending()
{
    const std::optional<TaskPage::Pending>& pending = m_page->pending();
    if (!pending) {
        if (m_question)
            m_question->close();
        return;
    }
    // A redraw while the question is up must not stack a second box. The pointer becomes null by
    // itself when the box is destroyed, which lets a later step ask again.
    if (m_question)
        return;
    const bool stop = pending->action == WorkAction::stop();
    const Confirmation asked =
        confirmation(QStringLiteral("task-confirmation"), pending->question, pending->consequence,
                     stop ? QStringLiteral("Stop task") : QStringLiteral("Confirm"),
                     QStringLiteral("task-confirm"), this);
    m_question = asked.box;
    // The finished signal arrives however the box is closed, so Escape or any button other than
    // the action counts as a dismissal and the held step is never left undecided.
    connect(asked.box, &QMessageBox::finished, m_page,
            [page = m_page, box = asked.box, action = asked.action] {
                if (box->clickedButton() == action)
                    page->confirm();
                else
                    page->dismiss();
            });
    // Unlike exec, open returns at once, so the redraw completes and the answer arrives through
    // the connection above.
    asked.box->open();
}

void TaskPageWidget::followSkill()
{
    // A copy, not a reference, because clearSkill empties the page's value before the id is used.
    const std::optional<QString> skill = m_page->skill();
    if (!skill)
        return;
    // Cleared before anything opens, so that a redraw set off meanwhile does not open the same
    // skill twice.
    m_page->clearSkill();
    // The opener may leave openSkill empty; the web page of skills then opens instead, without
    // being told which skill was drafted.
    if (m_page->request().openSkill)
        m_page->request().openSkill(*skill, this);
    else
        m_page->request().showWeb(ServerPage(ServerPage::Kind::Skills), this);
}

void TaskPageWidget::followInspect()
{
    const std::optional<Record>& chat = m_page->inspect();
    // One sheet at a time: redraws while it is open leave it alone, even if the page now names
    // another chat.
    if (!chat || m_inspector)
        return;
    const TasksRequest& request = m_page->request();
    // The closing callback has to be given to the constructor before the inspector exists, so it
    // shares a pointer that is filled in just afterwards. As a QPointer it reads null once the
    // inspector is gone.
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto* inspector = new FileInspectorWidget(request.api, request.alerts, *chat, [shown] {
        if (*shown)
            closeSheet(*shown);
    });
    *shown = inspector;
    SheetHost* host = SheetHost::present(inspector, QStringLiteral("Review changes"), window());
    m_inspector = host;
    // However the sheet is closed, the page must forget the chat, or a later redraw would open the
    // sheet again.
    connect(host, &QDialog::finished, m_page, [page = m_page] { page->setInspect(std::nullopt); });
}
