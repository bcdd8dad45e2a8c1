/*
 * Draws the form that hands a task to one coworker, and the row that replaces it once the task
 * exists. The controls pass each edit to the view object, whose changed signal leads back to
 * redraw, which sets the other controls from the draft but leaves the two text fields alone. The
 * review button opens a confirmation, and only its action button starts the send. A change in the
 * chat list also redraws, so the folder picker is filled again.
 */
#include "app/team/AssignmentViewWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/GrowingField.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/PageHold.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/team/AssignmentView.h"
#include "app/team/WorkRow.h"
#include "app/workspace/ChatList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Grows with its text between `least` and `most` lines.
QPlainTextEdit* growing(const QString& placeholder, const QString& name, int least, int most)
{
    auto* field = new MultiLineField;
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // Tab moves on to the next control instead of putting a tab character into the text.
    field->setTabChangesFocus(true);
    growWithText(*field, least, most);
    return field;
}

} // namespace

// The request and the agent are moved into the view object, so the code below reads them through
// m_view. The view object is a child of this widget and lives as long as it does; the other
// widgets get their parent when a layout takes them in.
AssignmentViewWidget::AssignmentViewWidget(TeamRequest request, Record agent, Push push,
                                           QWidget* parent)
    : QWidget(parent), m_view(new AssignmentView(std::move(request), std::move(agent), this)),
      m_push(std::move(push)), m_form(new QWidget), m_done(new QWidget), m_problem(new Problem),
      m_objective(
          growing(QStringLiteral("Objective"), QStringLiteral("assignment-objective"), 3, 8)),
      m_acceptance(growing(QStringLiteral("Success criteria, one per line"),
                           QStringLiteral("assignment-acceptance"), 2, 6)),
      m_place(new QWidget), m_destination(FormLook::picker()), m_device(new QWidget),
      m_folder(FormLook::picker()),
      m_noFolders(FormLook::caption(
          QStringLiteral("Enable Tavro delegation locally for a folder on a connected computer."))),
      m_worktree(new QCheckBox(QStringLiteral("New Git worktree"))),
      m_review(new QPushButton(QStringLiteral("Review task")))
{
    setObjectName(QStringLiteral("assignment"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(m_form);
    column->addWidget(m_done);
    column->addStretch(1);

    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    m_problem->setObjectName(QStringLiteral("assignment-problem"));
    form->addWidget(m_problem);
    // The section call sets this pointer to the layout inside the new box, so fields can be added
    // only after it.
    QBoxLayout* task = nullptr;
    form->addWidget(FormLook::section(
        QStringLiteral("Task for ") + m_view->agent().text(QStringLiteral("name")), task));
    task->addWidget(m_objective);
    task->addWidget(m_acceptance);

    auto* place = new QFormLayout(m_place);
    m_destination->setObjectName(QStringLiteral("assignment-destination"));
    // The second argument is the value kept in the draft. redraw finds the entry by it, so the
    // strings here must match those the draft holds.
    m_destination->addItem(QStringLiteral("Private session"), QStringLiteral("private"));
    m_destination->addItem(QStringLiteral("Connected computer"), QStringLiteral("device_voda"));
    place->addRow(QStringLiteral("Run on"), m_destination);
    auto* device = new QFormLayout(m_device);
    device->setContentsMargins(0, 0, 0, 0);
    m_folder->setObjectName(QStringLiteral("assignment-folder"));
    device->addRow(QStringLiteral("Approved folder"), m_folder);
    m_noFolders->setObjectName(QStringLiteral("assignment-no-folders"));
    device->addRow(m_noFolders);
    m_worktree->setObjectName(QStringLiteral("assignment-worktree"));
    device->addRow(m_worktree);
    place->addRow(m_device);
    form->addWidget(m_place);
    m_review->setObjectName(QStringLiteral("assignment-review"));
    form->addWidget(m_review, 0, Qt::AlignLeft);

    fillWith(this, scrolling(page));

    // Text flows only from the field to the draft. It is not written back on a redraw, which would
    // move the cursor while the person types.
    connect(m_objective, &QPlainTextEdit::textChanged, m_view,
            [this] { m_view->setObjective(m_objective->toPlainText()); });
    connect(m_acceptance, &QPlainTextEdit::textChanged, m_view,
            [this] { m_view->setAcceptance(m_acceptance->toPlainText()); });
    // activated, like clicked on the check box below, reports what the person does and not
    // setCurrentIndex or setChecked, so a redraw does not return here as an edit.
    connect(m_destination, &QComboBox::activated, m_view,
            [this] { m_view->setDestination(m_destination->currentData().toString()); });
    connect(m_folder, &QComboBox::activated, m_view,
            [this] { m_view->setFolder(m_folder->currentData().toString()); });
    connect(m_worktree, &QCheckBox::clicked, m_view, &AssignmentView::setWorktree);
    connect(m_review, &QPushButton::clicked, this, &AssignmentViewWidget::review);
    connect(m_view, &AssignmentView::changed, this, &AssignmentViewWidget::redraw);
    connect(&m_view->request().chatList, &ChatList::changed, this, &AssignmentViewWidget::redraw);
    // While sending, neither the sheet nor "Back" leaves the form.
    PageHold::of(this).follow(&m_view->activity());
    // No signal has fired yet, so the first state of the controls has to be drawn by hand.
    redraw();
}

// A submitted task takes precedence: its row is shown and the function returns before it touches a
// form control.
void AssignmentViewWidget::redraw()
{
    if (const std::optional<Record>& task = m_view->submitted()) {
        // The layout doubles as the mark that the row was built, so later changed signals do not
        // add a second one.
        if (!m_done->layout()) {
            m_form->hide();
            QBoxLayout* rows = nullptr;
            auto* column = new QVBoxLayout(m_done);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(FormLook::section(QStringLiteral("Task submitted"), rows));
            auto* row = new WorkRow(*task);
            row->setObjectName(QStringLiteral("assignment-task"));
            // The click comes later, so the handler keeps its own copy of the id rather than a
            // reference into the view object.
            const QString id = task->id();
            connect(row, &LinkRow::clicked, this, [this, id] {
                // The task page carries its own "Task" heading.
                if (QWidget* page = m_view->request().taskPage(id, [](std::optional<Record>) {}))
                    m_push(page, {});
            });
            rows->addWidget(row);
        }
        m_done->show();
        return;
    }
    m_done->hide();
    const Assignment& draft = m_view->draft();
    // Locks the whole form while the activity is busy, so the person cannot edit the draft under a
    // running send.
    m_form->setEnabled(!m_view->activity().busy());
    m_problem->setText(m_view->activity().problem());
    m_place->setVisible(m_view->lead());
    {
        // The blocker lasts to the closing brace and keeps listeners from seeing this as a change.
        // A destination that matches no entry gives index -1, which leaves the picker without a
        // selection.
        const QSignalBlocker blocked(m_destination);
        m_destination->setCurrentIndex(m_destination->findData(draft.destination));
    }
    // The folder picker, its hint and the worktree box share one container, so "private" hides all
    // three at once.
    m_device->setVisible(draft.destination == QStringLiteral("device_voda"));
    fillFolders();
    {
        const QSignalBlocker blocked(m_worktree);
        m_worktree->setChecked(draft.worktree);
    }
    m_review->setEnabled(m_view->canReview());
}

// Rebuilds the picker from nothing, as clear also drops the selection; the draft's folder is then
// looked up again by id.
void AssignmentViewWidget::fillFolders()
{
    const QSignalBlocker blocked(m_folder);
    const QList<Record> folders = m_view->folders();
    m_folder->clear();
    m_folder->addItem(QStringLiteral("Choose a folder"), QString());
    for (const Record& folder : folders)
        m_folder->addItem(m_view->location(folder), folder.id());
    // findData gives -1 for a folder that is not listed, and max turns that into 0, the "Choose a
    // folder" entry. The second real folder has index 2, since that entry comes first.
    m_folder->setCurrentIndex(std::max(0, m_folder->findData(m_view->draft().folder)));
    m_noFolders->setVisible(folders.isEmpty());
}

void AssignmentViewWidget::review()
{
    const Confirmation asked =
        confirmation(QStringLiteral("assignment-confirm"),
                     QStringLiteral("Send task to ") + m_view->target() + QStringLiteral("?"),
                     m_view->draft().objective, QStringLiteral("Send task"),
                     QStringLiteral("assignment-send"), this, Consequence::proceeds);
    // Only the action button is connected, so closing the box in another way sends nothing. open
    // returns at once and the answer arrives through this signal.
    connect(asked.action, &QPushButton::clicked, m_view, &AssignmentView::startSend);
    asked.box->open();
}
