/*
 * Draws the chat tools sheet and turns clicks and typing into calls on a ChatToolsView, which
 * holds the state. The constructor builds the fixed widgets once; after that the changed signal
 * runs redraw, which copies the state back into the widgets and opens the confirmation box or the
 * server page's sheet when the state asks for one. The first show starts the first read. A click
 * on a worker row pushes a review page onto the same navigation stack. Both dialogs report their
 * closing to the ChatToolsView, so its state and the screen stay in step.
 */
#include "app/chattools/ChatToolsViewWidget.h"

#include "app/chattools/ChatToolsView.h"
#include "app/chattools/WorkerReviewWidget.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/PageHold.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "client/text/TextRules.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using FormLook::button;

using FormLook::selectable;

// A text field of 2 lines that grows to 6 as the person types.
void growBetween(QPlainTextEdit& field, int least, int most)
{
    // The document of a QPlainTextEdit measures its height in lines, not pixels, so the size can
    // be clamped as a line count. With bounds 2 and 6, a line spacing of 16 and a margin of 4, one
    // line of text gives 2 * 16 + 8 + 4 = 44 pixels, and nine lines give 6 * 16 + 12 = 108.
    const auto fit = [&field, least, most] {
        const int lines = std::clamp(int(field.document()->size().height()), least, most);
        const int line = field.fontMetrics().lineSpacing();
        field.setFixedHeight(lines * line + 2 * int(field.document()->documentMargin()) + 4);
    };
    // The field is the context object of the connection, so the reference the lambda holds is
    // dropped together with the field.
    QObject::connect(field.document(), &QTextDocument::contentsChanged, &field, fit);
    // Sets the height for the text already there, as contentsChanged comes only with an edit.
    fit();
}

} // namespace

// The request is moved into the ChatToolsView, so later code reads it through m_view->context().
// The two section boxes are missing from this list because they come from FormLook::section in the
// body, and redraw needs both.
ChatToolsViewWidget::ChatToolsViewWidget(ChatToolsRequest request, QWidget* parent)
    : QWidget(parent), m_view(new ChatToolsView(std::move(request), this)),
      m_stack(new NavigationStack), m_list(new QWidget), m_problem(new Problem),
      m_progress(new QProgressBar),
      m_regenerate(button(QStringLiteral("chat-tools-regenerate"),
                          QStringLiteral("Regenerate latest answer"),
                          QStringLiteral("arrow.triangle.2.circlepath"))),
      m_summary(new QWidget), m_objectiveLine(FormLook::plain(QString())),
      m_status(FormLook::plain(QString())), m_usage(FormLook::caption(QString())),
      m_notes(new QVBoxLayout),
      m_pauseResume(button(QStringLiteral("chat-tools-pause-resume"), QString())),
      m_cancelGoal(button(QStringLiteral("chat-tools-cancel-goal"), QStringLiteral("Cancel goal"))),
      m_form(new QWidget), m_objective(new MultiLineField), m_tokens(new QLineEdit),
      m_turns(new QLineEdit),
      m_start(button(QStringLiteral("chat-tools-start"), QStringLiteral("Start goal"))),
      m_workers(new QVBoxLayout)
{
    setObjectName(QStringLiteral("chat-tools"));
    auto* column = new QVBoxLayout(m_list);
    m_problem->setObjectName(QStringLiteral("chat-tools-problem"));
    column->addWidget(m_problem);
    m_progress->setObjectName(QStringLiteral("chat-tools-busy"));
    // A range from 0 to 0 makes the bar a moving busy sign without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    // FormLook::section hands back the layout for the section's content through its second
    // argument, so the pointer can be used only after the call.
    QBoxLayout* conversation = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Conversation"), conversation));
    QPushButton* portal =
        button(QStringLiteral("chat-tools-portal"),
               QStringLiteral("Workspace and full conversation"), QStringLiteral("globe"));
    connect(portal, &QPushButton::clicked, m_view, &ChatToolsView::openPortal);
    conversation->addWidget(portal, 0, Qt::AlignLeft);
    connect(m_regenerate, &QPushButton::clicked, m_view, &ChatToolsView::requestRegenerate);
    conversation->addWidget(m_regenerate, 0, Qt::AlignLeft);

    QBoxLayout* goal = nullptr;
    // Holds both the summary of the present goal and the form for a new one; redrawGoal decides
    // which of them show.
    m_goalSection = FormLook::section(QStringLiteral("Goal"), goal);
    m_goalSection->setObjectName(QStringLiteral("chat-tools-goal"));
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    m_objectiveLine->setObjectName(QStringLiteral("chat-tools-goal-objective"));
    m_objectiveLine->setWordWrap(true);
    m_objectiveLine->setFont(Look::scaled(font(), 1.1, QFont::DemiBold));
    summary->addWidget(m_objectiveLine);
    m_status->setObjectName(QStringLiteral("chat-tools-goal-status"));
    summary->addWidget(m_status);
    m_usage->setObjectName(QStringLiteral("chat-tools-goal-usage"));
    summary->addWidget(m_usage);
    summary->addLayout(m_notes);
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_pauseResume);
    Look::makeDestructive(*m_cancelGoal);
    controls->addWidget(m_cancelGoal);
    controls->addStretch(1);
    summary->addLayout(controls);
    goal->addWidget(m_summary);
    // One button serves two commands. The choice is made at the click from goalActive(), the same
    // test that gives the button its text in redrawGoal.
    connect(m_pauseResume, &QPushButton::clicked, m_view, [this] {
        if (m_view->goalActive())
            m_view->requestPause();
        else
            m_view->requestResume();
    });
    connect(m_cancelGoal, &QPushButton::clicked, m_view, &ChatToolsView::requestCancel);

    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    m_objective->setObjectName(QStringLiteral("chat-tools-objective"));
    m_objective->setPlaceholderText(QStringLiteral("Objective"));
    growBetween(*m_objective, 2, 6);
    // textChanged also comes when code writes the field, which is why redrawGoal compares the
    // texts before it writes.
    connect(m_objective, &QPlainTextEdit::textChanged, m_view,
            [this] { m_view->setObjective(m_objective->toPlainText()); });
    form->addWidget(m_objective);
    auto* limits = new QFormLayout;
    m_tokens->setObjectName(QStringLiteral("chat-tools-tokens"));
    m_tokens->setPlaceholderText(QStringLiteral("Tokens"));
    m_tokens->setAlignment(Qt::AlignRight);
    // textEdited comes only from the person's typing, so a redraw that writes the field does not
    // call back into setBudget. The turn limit below works the same way.
    connect(m_tokens, &QLineEdit::textEdited, m_view, &ChatToolsView::setBudget);
    limits->addRow(QStringLiteral("Token budget"), m_tokens);
    m_turns->setObjectName(QStringLiteral("chat-tools-turns"));
    m_turns->setPlaceholderText(QStringLiteral("Turns"));
    m_turns->setAlignment(Qt::AlignRight);
    connect(m_turns, &QLineEdit::textEdited, m_view, &ChatToolsView::setTurns);
    limits->addRow(QStringLiteral("Turn limit"), m_turns);
    form->addLayout(limits);
    connect(m_start, &QPushButton::clicked, m_view, &ChatToolsView::requestStart);
    form->addWidget(m_start, 0, Qt::AlignLeft);
    goal->addWidget(m_form);
    column->addWidget(m_goalSection);

    QBoxLayout* workers = nullptr;
    m_workersSection = FormLook::section(QStringLiteral("Workers"), workers);
    workers->addLayout(m_workers);
    column->addWidget(m_workersSection);
    column->addStretch(1);

    QLayout* toolbar = m_stack->toolbar()->layout();
    QPushButton* refresh = button(QStringLiteral("chat-tools-refresh"), QStringLiteral("Refresh"),
                                  QStringLiteral("arrow.clockwise"));
    connect(refresh, &QPushButton::clicked, m_view, &ChatToolsView::startLoad);
    toolbar->addWidget(refresh);
    QPushButton* done = button(QStringLiteral("chat-tools-done"), QStringLiteral("Done"));
    // The close callback is optional; without one the button does nothing.
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_view->context().close)
            m_view->context().close();
    });
    toolbar->addWidget(done);

    m_stack->push(scrolling(m_list), QStringLiteral("Chat tools"));
    fillWith(this, m_stack);
    connect(m_view, &ChatToolsView::changed, this, &ChatToolsViewWidget::redraw);
    PageHold::of(this).follow(m_view);
    // Draws the starting state by hand, since the connection to changed was made only just now.
    redraw();
}

void ChatToolsViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the widget is hidden and shown, so the flag limits the
    // automatic read to the first one. Later reads need Refresh or a command.
    if (m_appeared)
        return;
    m_appeared = true;
    m_view->startLoad();
}

void ChatToolsViewWidget::redraw()
{
    const bool busy = m_view->busy();
    // Turning the toolbar off takes Refresh and Done with it, so neither a second read nor a close
    // can start from here while a command runs.
    m_stack->toolbar()->setEnabled(!busy);
    m_list->setEnabled(!busy);
    m_problem->setText(m_view->problem());
    m_progress->setVisible(busy);
    m_regenerate->setVisible(m_view->showsRegenerate());
    redrawGoal();
    redrawWorkers();
    // redraw runs on every change, also while the question is still open; the test of m_dialog
    // keeps it from opening a second box for the same question. m_portal does the same for the
    // server page below.
    if (m_view->confirming() && !m_dialog)
        ask();
    if (m_view->portal() && !m_portal)
        showPortal();
}

void ChatToolsViewWidget::redrawGoal()
{
    m_goalSection->setVisible(m_view->showsGoal());
    const Record goal = m_view->goal();
    const bool has = m_view->hasGoal();
    m_summary->setVisible(has);
    m_objectiveLine->setText(goal.text(QStringLiteral("objective")));
    m_status->setText(TextRules::capitalizedWords(goal.text(QStringLiteral("status"))));
    m_usage->setText(m_view->usage());
    // The notes are built anew on each redraw, because each of the three can come or go with the
    // goal. They keep the order of the keys below, and an empty one gets no label.
    FormLook::clear(m_notes);
    for (const char* key : {"progress", "reason", "evidence"}) {
        const QString note = goal.text(QLatin1String(key));
        if (!note.isEmpty())
            m_notes->addWidget(selectable(note));
    }
    const bool unfinished = m_view->goalUnfinished();
    m_pauseResume->setVisible(unfinished);
    m_pauseResume->setText(m_view->goalActive() ? QStringLiteral("Pause")
                                                : QStringLiteral("Resume"));
    m_cancelGoal->setVisible(unfinished);
    // The summary shows whenever there is a goal, the form unless one is unfinished. A paused goal
    // therefore shows only its summary, while a completed one shows its summary and, below it, the
    // form for the next goal.
    m_form->setVisible(!unfinished);
    // Typing reaches the ChatToolsView first, so the texts normally match here and the field is
    // left alone. Writing it regardless would disturb the typing and emit textChanged from inside
    // a redraw.
    if (m_objective->toPlainText() != m_view->objective())
        showText(*m_objective, m_view->objective());
    showText(*m_tokens, m_view->budget());
    showText(*m_turns, m_view->turns());
    m_start->setEnabled(m_view->canStart());
}

void ChatToolsViewWidget::redrawWorkers()
{
    const QList<Record>& workers = m_view->workers();
    // Must come before the early return: at the first redraw both lists are empty and so equal,
    // and the empty section would otherwise stay visible.
    m_workersSection->setVisible(!workers.isEmpty());
    // Rows are rebuilt only when the records differ. Replacing them on every change would delete
    // buttons the person may be pressing or have focused.
    if (workers == m_shownWorkers)
        return;
    m_shownWorkers = workers;
    FormLook::clear(m_workers);
    for (const Record& worker : workers) {
        const QString id = worker.text(QStringLiteral("chatId"));
        QBoxLayout* lines = nullptr;
        QPushButton* row = RowLook::rowButton(QStringLiteral("worker-") + id, lines);
        QLabel* name =
            FormLook::plain(worker.text(QStringLiteral("name"), QStringLiteral("Worker")));
        // The labels lie on top of the row's button, so they let the mouse through; otherwise a
        // click on the text would miss the button.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(name);
        QLabel* status =
            RowLook::secondary(TextRules::capitalizedWords(worker.text(QStringLiteral("status"))));
        status->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(status);
        // The row keeps only the id, so openWorker takes the record from the list as it is at the
        // click.
        connect(row, &QPushButton::clicked, this, [this, id] { openWorker(id); });
        m_workers->addWidget(row);
    }
}

// Looks the worker up in the current list and pushes its review. The first record with the id
// wins, and an id that has left the list opens nothing.
void ChatToolsViewWidget::openWorker(const QString& chatId)
{
    for (const Record& worker : m_view->workers()) {
        if (worker.text(QStringLiteral("chatId")) != chatId)
            continue;
        auto* page = new WorkerReviewWidget(
            m_view->context(), m_view->response().object(QStringLiteral("chat")), worker);
        m_stack->push(page, page->title());
        // Passes on a title that changes after the push. The page sends the signal itself, so it
        // still exists whenever the lambda runs.
        connect(page, &WorkerReviewWidget::titleChanged, m_stack,
                [this, page] { m_stack->setTitle(page, page->title()); });
        return;
    }
}

// Opens the question without blocking: open() returns at once and the answer arrives through the
// two signals connected here.
void ChatToolsViewWidget::ask()
{
    auto* box = new QMessageBox(this);
    m_dialog = box;
    box->setObjectName(QStringLiteral("chat-tools-confirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(m_view->confirmation());
    box->setText(m_view->confirmation());
    makePlain(*box);
    QPushButton* confirm = box->addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("chat-tools-confirmed"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("chat-tools-cancelled"));
    // Cancel is both the default and the escape button, so neither Enter nor Escape sends a
    // command by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // QMessageBox emits buttonClicked before finished, so confirm() runs ahead of
    // dismissConfirmation(). A redraw during confirm() still finds m_dialog set and opens no
    // second box.
    connect(box, &QMessageBox::buttonClicked, m_view, [this, confirm](QAbstractButton* clicked) {
        if (clicked == confirm)
            m_view->confirm();
    });
    // Gone from here at once, though deleted later, so the next question opens its own.
    connect(box, &QDialog::finished, m_view, [this] {
        m_dialog = nullptr;
        m_view->dismissConfirmation();
    });
    box->open();
}

void ChatToolsViewWidget::showPortal()
{
    const ChatToolsRequest& request = m_view->context();
    // With no web panel to show the page, the request is closed at once. Left set, it would lead
    // every later redraw back here.
    if (!request.webPanel) {
        m_view->closePortal();
        return;
    }
    QWidget* panel = request.webPanel(*m_view->portal());
    m_portal = SheetHost::present(panel, QStringLiteral("Open on web"), window());
    connect(m_portal, &QDialog::finished, m_view, [this] {
        // Runs however the sheet is closed. The pointer is cleared first, so that a page asked for
        // next is not mistaken for the one still open.
        m_portal = nullptr;
        m_view->closePortal();
    });
}
