/*
 * Draws one worker's page and passes what the person does on it to a WorkerReview, which holds the
 * worker's data and the message draft. Control runs in a loop: a button or field calls the review,
 * its changed signal runs redraw, and redraw reads the review again and brings the sections in
 * line with it. The confirmation dialog and the web panel take the same path: a pending action or
 * a portal in the review makes redraw open them, and closing them is reported back. The frame is
 * built once in the constructor, and loading starts when the page is shown.
 */
#include "app/chattools/WorkerReviewWidget.h"

#include "app/chattools/WorkerReview.h"
#include "app/kit/DisclosureButton.h"
#include "app/kit/FormLook.h"
#include "app/kit/GrowingField.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/Problem.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using FormLook::selectable;

using FormLook::monospaced;

// One check, collapsed until the person opens it.
QWidget* checkRow(const Record& check)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("worker-check-") + check.text(QStringLiteral("id")));
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new DisclosureButton(QString(), WorkerReview::checkTitle(check), false);
    lines->addWidget(toggle);
    SelectableText* output = monospaced(WorkerReview::checkOutput(check), 0.85);
    // The output is built at once but hidden, and the toggle's checked state decides whether it
    // shows. A rebuilt row therefore starts collapsed, whatever the person had opened before.
    output->setVisible(false);
    lines->addWidget(output);
    QObject::connect(toggle, &QToolButton::toggled, output, &QWidget::setVisible);
    return row;
}

} // namespace

// Builds the parts that stay for the page's whole life and leaves the texts, rows and visibility
// that depend on the worker to redraw. The review is a child of this widget, so Qt deletes it with
// the page.
WorkerReviewWidget::WorkerReviewWidget(ChatToolsRequest request, Record chat, Record worker,
                                       QWidget* parent)
    : QWidget(parent),
      m_review(new WorkerReview(std::move(request), std::move(chat), std::move(worker), this)),
      m_page(new QWidget), m_problem(new Problem), m_progress(new QProgressBar),
      m_refresh(
          new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"))),
      m_task(new QVBoxLayout), m_control(new QPushButton), m_verification(new QVBoxLayout),
      m_changes(new QVBoxLayout), m_kind(FormLook::picker()), m_text(new MultiLineField),
      m_send(new QPushButton(QStringLiteral("Send message"))), m_messages(new QVBoxLayout)
{
    setObjectName(QStringLiteral("worker-review"));
    auto* column = new QVBoxLayout(m_page);
    auto* top = new QHBoxLayout;
    m_problem->setObjectName(QStringLiteral("worker-problem"));
    top->addWidget(m_problem, 1);
    m_refresh->setObjectName(QStringLiteral("worker-refresh"));
    connect(m_refresh, &QPushButton::clicked, m_review, &WorkerReview::startReload);
    top->addWidget(m_refresh, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(top);
    m_progress->setObjectName(QStringLiteral("worker-busy"));
    // An empty range turns the bar into a moving busy sign, as the review tells only that a
    // command runs, not how far it has got.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    // FormLook::section points the passed variable at the layout inside the new section, so it can
    // be used only after that call. The sections below are built the same way.
    QBoxLayout* task = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Task"), task));
    // The worker's texts get a layout of their own above the buttons, so redrawTask can clear it
    // without removing the portal and control buttons, which are made only here.
    task->addLayout(m_task);
    auto* links = new QHBoxLayout;
    auto* portal = new QPushButton(QStringLiteral("Full conversation and files"));
    portal->setObjectName(QStringLiteral("worker-portal"));
    connect(portal, &QPushButton::clicked, m_review, &WorkerReview::openPortal);
    links->addWidget(portal);
    m_control->setObjectName(QStringLiteral("worker-control"));
    connect(m_control, &QPushButton::clicked, m_review, &WorkerReview::askControl);
    links->addWidget(m_control);
    links->addStretch(1);
    task->addLayout(links);

    QBoxLayout* verification = nullptr;
    // The title stays empty here because redrawVerification takes it from the review.
    m_verificationSection = FormLook::section(QString(), verification);
    m_verificationSection->setObjectName(QStringLiteral("worker-verification"));
    verification->addLayout(m_verification);
    column->addWidget(m_verificationSection);

    QBoxLayout* changes = nullptr;
    m_changesSection = FormLook::section(QStringLiteral("Isolated changes"), changes);
    m_changesSection->setObjectName(QStringLiteral("worker-changes"));
    changes->addLayout(m_changes);
    column->addWidget(m_changesSection);

    QBoxLayout* composer = nullptr;
    m_composerSection = FormLook::section(QStringLiteral("Contact worker"), composer);
    m_composerSection->setObjectName(QStringLiteral("worker-composer"));
    m_kind->setObjectName(QStringLiteral("worker-kind"));
    m_kind->setToolTip(QStringLiteral("Message type"));
    // QComboBox emits activated only for a choice by the person, so refilling the picker in
    // redrawComposer does not write back to the review. What is passed on is the item's data, such
    // as "info", not its label "Information".
    connect(m_kind, &QComboBox::activated, m_review,
            [this](int index) { m_review->setKind(m_kind->itemData(index).toString()); });
    composer->addWidget(m_kind, 0, Qt::AlignLeft);
    m_text->setObjectName(QStringLiteral("worker-message"));
    m_text->setPlaceholderText(QStringLiteral("Message"));
    growWithText(*m_text, 1, 8);
    // Each edit goes to the review at once, so a redraw that follows finds equal texts on both
    // sides and leaves the field alone.
    connect(m_text, &QPlainTextEdit::textChanged, m_review,
            [this] { m_review->setText(m_text->toPlainText()); });
    composer->addWidget(m_text);
    m_send->setObjectName(QStringLiteral("worker-send"));
    connect(m_send, &QPushButton::clicked, m_review, &WorkerReview::send);
    composer->addWidget(m_send, 0, Qt::AlignLeft);
    column->addWidget(m_composerSection);

    QBoxLayout* messages = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Messages"), messages));
    messages->addLayout(m_messages);
    column->addStretch(1);

    fillWith(this, scrolling(m_page));
    // The signal reports only later changes, so the page needs one redraw of its own to start
    // with. That call comes last because it touches the widgets and sections made above.
    connect(m_review, &WorkerReview::changed, this, &WorkerReviewWidget::redraw);
    PageHold::of(this).follow(m_review);
    redraw();
}

QString WorkerReviewWidget::title() const
{
    return m_review->title();
}

// Reads the worker again each time the page is shown. The constructor starts no load, so until the
// first one succeeds the page draws the entry from the worker list.
void WorkerReviewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_review->startReload();
}

// Runs on every change of the review, so each step must bear being repeated: the lists skip equal
// data, and a dialog opens only when none is open.
void WorkerReviewWidget::redraw()
{
    const bool busy = m_review->busy();
    // Disabling the page also disables the fields and buttons inside it, so its controls cannot
    // start a second command while one runs.
    m_page->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_problem->setText(m_review->problem());
    m_progress->setVisible(busy);
    redrawTask();
    redrawVerification();
    redrawChanges();
    redrawComposer();
    redrawMessages();
    // m_dialog remembers the open box, so changes that arrive while the person decides do not put
    // a second one over it. The portal below is held to one panel in the same way.
    if (m_review->pending() && !m_dialog)
        ask();
    if (m_review->portal() && !m_portal)
        showPortal();
    // The first pass runs inside the constructor, before an owner can connect to titleChanged, so
    // the owner has to read title() once itself.
    if (m_title != m_review->title()) {
        m_title = m_review->title();
        Q_EMIT titleChanged();
    }
}

// Rebuilt on each redraw without a comparison, unlike the lists, as it holds no rows that the
// person can fold open.
void WorkerReviewWidget::redrawTask()
{
    FormLook::clear(m_task);
    const Record& shown = m_review->shown();
    QLabel* status = FormLook::plain(m_review->status());
    status->setObjectName(QStringLiteral("worker-status"));
    status->setFont(Look::scaled(font(), 1.1, QFont::DemiBold));
    m_task->addWidget(status);
    for (const char* key : {"task", "result"}) {
        const QString text = shown.text(QLatin1String(key));
        if (!text.isEmpty())
            m_task->addWidget(selectable(text));
    }
    if (const std::optional<QString> usage = m_review->usage())
        m_task->addWidget(FormLook::caption(*usage));
    // One button serves both commands: only its label changes here, and askControl is called
    // either way.
    m_control->setVisible(m_review->showsControl());
    m_control->setText(m_review->running() ? QStringLiteral("Stop worker")
                                           : QStringLiteral("Resume worker"));
}

// Title, visibility, criteria and snapshot are set after the early return, so they stay current
// only while they follow from the worker, the checks and the no-checks state. Anything else they
// come to depend on has to join the comparison.
void WorkerReviewWidget::redrawVerification()
{
    // m_drawnWorker starts without a value and so equals no record, which makes the first call
    // draw.
    const bool same = m_drawnWorker == m_review->shown() && m_drawnChecks == m_review->checks() &&
                      m_drawnNoChecks == m_review->showsNoChecks();
    if (same)
        return;
    m_drawnWorker = m_review->shown();
    m_drawnChecks = m_review->checks();
    m_drawnNoChecks = m_review->showsNoChecks();
    m_verificationSection->setVisible(m_review->showsVerification());
    m_verificationSection->setTitle(m_review->verificationTitle());
    FormLook::clear(m_verification);
    for (const QString& criterion : m_review->criteria())
        m_verification->addWidget(FormLook::plain(criterion));
    if (const std::optional<QString> snapshot = m_review->snapshot()) {
        QLabel* passed = FormLook::plain(*snapshot);
        passed->setFont(Look::scaled(font(), 1.0, QFont::Bold));
        m_verification->addWidget(passed);
        const QStringList evidence = m_review->snapshotEvidence();
        // With three lines of evidence, index 0 becomes a caption and 1 and 2 become selectable
        // text. The cast gives both branches of the conditional one pointer type.
        for (qsizetype index = 0; index < evidence.size(); ++index)
            m_verification->addWidget(
                index == 0 ? static_cast<QWidget*>(FormLook::caption(evidence[index]))
                           : selectable(evidence[index]));
    }
    if (m_review->showsNoChecks())
        m_verification->addWidget(FormLook::secondary(QStringLiteral("No recorded checks yet")));
    for (const Record& check : m_review->checks())
        m_verification->addWidget(checkRow(check));
}

void WorkerReviewWidget::redrawChanges()
{
    // Set before the comparison because the isolated flag belongs to the worker and can change
    // while the list of changes stays the same.
    m_changesSection->setVisible(m_review->shown().flag(QStringLiteral("isolated")));
    // An optional without a value differs even from an empty list, so the first call still draws
    // the "No changes to show" line.
    if (m_drawnChanges == m_review->changes())
        return;
    m_drawnChanges = m_review->changes();
    FormLook::clear(m_changes);
    if (m_review->changes().isEmpty())
        m_changes->addWidget(FormLook::secondary(QStringLiteral("No changes to show")));
    for (const Record& change : m_review->changes()) {
        m_changes->addWidget(monospaced(change.text(QStringLiteral("path")), 1.0));
        m_changes->addWidget(FormLook::caption(WorkerReview::changeState(change)));
    }
}

void WorkerReviewWidget::redrawComposer()
{
    m_composerSection->setVisible(m_review->showsComposer());
    // Clearing and refilling moves the current index, and the blocker silences the picker's
    // signals for that until the method returns.
    const QSignalBlocker quiet(m_kind);
    m_kind->clear();
    m_kind->addItem(QStringLiteral("Information"), QStringLiteral("info"));
    m_kind->addItem(QStringLiteral("Request"), QStringLiteral("request"));
    if (m_review->offersDirection())
        m_kind->addItem(QStringLiteral("New direction"), QStringLiteral("direction"));
    // findData gives -1 for a kind that is not listed, such as "direction" when it is not offered,
    // and max turns that into 0, the "Information" entry.
    m_kind->setCurrentIndex(std::max(0, m_kind->findData(m_review->kind())));
    // Replaced only when the review holds another text than the field. Setting it on each redraw
    // would disturb the cursor while the person types.
    if (m_text->toPlainText() != m_review->text())
        showText(*m_text, m_review->text());
    m_send->setEnabled(m_review->canSend());
}

void WorkerReviewWidget::redrawMessages()
{
    if (m_drawnMessages == m_review->messages())
        return;
    m_drawnMessages = m_review->messages();
    FormLook::clear(m_messages);
    if (m_review->messages().isEmpty())
        m_messages->addWidget(FormLook::secondary(QStringLiteral("No messages")));
    for (const Record& message : m_review->messages()) {
        auto* lines = new QVBoxLayout;
        lines->setSpacing(4);
        lines->addWidget(FormLook::secondary(WorkerReview::sender(message)));
        lines->addWidget(selectable(message.text(QStringLiteral("text"))));
        // The response is part of the same record as the message, so it goes into the same group
        // of lines, and an empty one adds no widget.
        const QString response = message.text(QStringLiteral("responseText"));
        if (!response.isEmpty())
            lines->addWidget(selectable(response));
        m_messages->addLayout(lines);
    }
}

// Opens the box without blocking: open() returns at once and the answer arrives through the two
// connections. Cancel is both the default and the escape button, so neither Enter nor Escape
// confirms by itself.
void WorkerReviewWidget::ask()
{
    auto* box = new QMessageBox(this);
    m_dialog = box;
    box->setObjectName(QStringLiteral("worker-confirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(m_review->question());
    box->setText(m_review->question());
    makePlain(*box);
    QPushButton* confirm = box->addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("worker-confirmed"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // QMessageBox emits buttonClicked before finished, so confirm() reaches the review before
    // dismissQuestion() does.
    connect(box, &QMessageBox::buttonClicked, m_review, [this, confirm](QAbstractButton* clicked) {
        if (clicked == confirm)
            m_review->confirm();
    });
    connect(box, &QDialog::finished, m_review, [this] {
        // Cleared by hand because the closed box is deleted only later. A redraw caused by
        // dismissQuestion() would otherwise still take it for open.
        m_dialog = nullptr;
        m_review->dismissQuestion();
    });
    box->open();
}

void WorkerReviewWidget::showPortal()
{
    const ChatToolsRequest& request = m_review->context();
    // With no function to make the panel, the portal is given up at once. If it stayed set, each
    // redraw would come back here.
    if (!request.webPanel) {
        m_review->closePortal();
        return;
    }
    QWidget* panel = request.webPanel(*m_review->portal());
    m_portal = SheetHost::present(panel, QStringLiteral("Open on web"), window());
    connect(m_portal, &QDialog::finished, m_review, [this] {
        m_portal = nullptr;
        m_review->closePortal();
    });
}
