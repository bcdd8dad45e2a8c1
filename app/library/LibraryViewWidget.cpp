/*
 * Draws one LibraryView and passes clicks on to it. The constructor builds the fixed parts once;
 * after that every changed() from the view runs redraw(), which sets visibility and texts from the
 * view's state and rebuilds the rows only when the entries differ. Folders, the trash and project
 * roots open as further widgets of this same class on the shared stack, each with its own view.
 * Names and trashing are asked for in dialogs whose answers go straight to the view, and a
 * downloaded export makes redraw() ask for a save path.
 */
#include "app/library/LibraryViewWidget.h"

#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/PlainAction.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/Problem.h"
#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SearchField.h"
#include "app/kit/SectionBox.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "app/library/LibraryFileViewWidget.h"
#include "app/library/LibraryView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using FormLook::button;

QPushButton* linkButton(const QString& name, const QString& text, const QString& symbolName)
{
    QPushButton* made = button(name, text, symbolName);
    // Left-aligned by its one style sheet, read once, rather than borderless and then again
    // aligned.
    Look::makeFlat(*made);
    made->setStyleSheet(QStringLiteral("text-align: left;"));
    return made;
}

} // namespace

// The view is a child of this widget and dies with it. The other parts are made without a parent
// and get one when they are put into a layout or the scrolling page below.
LibraryViewWidget::LibraryViewWidget(LibraryRequest request, NavigationStack* stack,
                                     QWidget* parent)
    : QWidget(parent), m_view(new LibraryView(std::move(request), this)), m_stack(stack),
      m_problem(new Problem), m_places(new QWidget), m_projects(new QToolButton),
      m_searchSection(new QWidget), m_search(new QLineEdit), m_adding(new QWidget),
      m_progress(new QProgressBar), m_empty(FormLook::secondary(QStringLiteral("No files here."))),
      m_entries(new RowsInSight), m_list(new QWidget)
{
    setObjectName(QStringLiteral("library"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything in this column belongs to m_list, so redraw() can switch the whole page off with
    // one call while an action runs.
    auto* column = new QVBoxLayout(m_list);

    m_problem->setObjectName(QStringLiteral("library-problem"));
    column->addWidget(m_problem);

    auto* places = new QHBoxLayout(m_places);
    places->setContentsMargins(0, 0, 0, 0);
    QPushButton* trash = linkButton(QStringLiteral("library-trash"), QStringLiteral("Trash"),
                                    QStringLiteral("trash"));
    connect(trash, &QPushButton::clicked, this, [this] { push(m_view->trash()); });
    places->addWidget(trash);
    m_projects->setObjectName(QStringLiteral("library-projects"));
    m_projects->setText(QStringLiteral("Project files"));
    m_projects->setIcon(symbol(QStringLiteral("folder")));
    m_projects->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_projects->setPopupMode(QToolButton::InstantPopup);
    m_projects->setMenu(new QMenu(m_projects));
    // The menu is filled anew each time it opens, so it shows the projects as they are at that
    // moment. clear() also deletes the actions of the last opening, which the menu owns.
    connect(m_projects->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* menu = m_projects->menu();
        menu->clear();
        for (const Record& project : m_view->projects()) {
            QAction* action = addPlainAction(*menu, project.text(QStringLiteral("name")));
            action->setObjectName(QStringLiteral("project-") + project.id());
            // `project` is captured by value, because the list the loop walks through is gone by
            // the time an action is chosen.
            connect(action, &QAction::triggered, this,
                    [this, project] { push(m_view->projectRoot(project)); });
        }
    });
    places->addWidget(m_projects);
    places->addStretch(1);
    column->addWidget(m_places);

    auto* search = new QVBoxLayout(m_searchSection);
    search->setContentsMargins(0, 0, 0, 0);
    m_search->setObjectName(QStringLiteral("library-search"));
    searchField(*m_search, QStringLiteral("Search this library"));
    // Every keystroke reaches the view, which does the waiting; nothing has to be delayed here.
    connect(m_search, &QLineEdit::textChanged, m_view, &LibraryView::setSearch);
    search->addWidget(m_search);
    auto* adding = new QVBoxLayout(m_adding);
    adding->setContentsMargins(0, 0, 0, 0);
    auto* addingRow = new QHBoxLayout;
    QPushButton* newFolder =
        button(QStringLiteral("library-new-folder"), QStringLiteral("New folder"),
               QStringLiteral("folder.badge.plus"));
    Look::makeBorderless(*newFolder);
    connect(newFolder, &QPushButton::clicked, this, [this] {
        // Must come before askName(), which reads the title and the starting text from the view.
        // Without it an entry left from an earlier rename would be renamed again.
        m_view->startNewFolder();
        askName();
    });
    addingRow->addWidget(newFolder);
    addingRow->addStretch(1);
    QPushButton* upload = button(QStringLiteral("library-upload"), QStringLiteral("Upload"),
                                 QStringLiteral("square.and.arrow.up"));
    Look::makeBorderless(*upload);
    connect(upload, &QPushButton::clicked, this, [this] {
        // Without a chooser the button does nothing. A cancelled choice comes back as an empty
        // path, which upload() ignores.
        if (m_view->request().chooseUpload)
            m_view->upload(m_view->request().chooseUpload());
    });
    addingRow->addWidget(upload);
    adding->addLayout(addingRow);
    if (m_view->place().project)
        adding->addWidget(
            FormLook::caption(QStringLiteral("Uploads are shared with this project.")));
    search->addWidget(m_adding);
    column->addWidget(m_searchSection);

    m_progress->setObjectName(QStringLiteral("library-busy"));
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    // section() fills in this pointer with the layout that the rows go into.
    QBoxLayout* entries = nullptr;
    m_entriesSection = FormLook::section(QStringLiteral("Contents"), entries);
    m_entriesSection->setObjectName(QStringLiteral("library-entries"));
    m_empty->setObjectName(QStringLiteral("library-empty"));
    entries->addWidget(m_empty);
    entries->addWidget(m_entries);
    column->addWidget(m_entriesSection);
    column->addStretch(1);
    outer->addWidget(scrolling(m_list), 1);

    connect(m_view, &LibraryView::changed, this, &LibraryViewWidget::redraw);
    // Draws the state before the first listing; the view emits nothing until it appears or is
    // used.
    redraw();
}

void LibraryViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs again when the page is uncovered after a pushed page closes, but the view lists only
    // the first time. Later changes reach this list through load() or refresh().
    m_view->appear();
}

void LibraryViewWidget::redraw()
{
    m_problem->setText(m_view->problem());
    m_places->setVisible(m_view->showsPlaces());
    // The button needs both: m_places hides it along with the trash link, and an empty project
    // list hides it alone.
    m_projects->setVisible(!m_view->projects().isEmpty());
    m_searchSection->setVisible(m_view->showsSearch());
    m_adding->setVisible(m_view->showsAdding());
    m_progress->setVisible(m_view->loading() || m_view->busy());
    m_entriesSection->setHeader(m_view->header());
    m_empty->setVisible(m_view->showsEmpty());
    // execute() drops work while another runs, so the controls are switched off rather than left
    // to do nothing when clicked.
    m_list->setEnabled(!m_view->busy());
    redrawEntries();
    // Comes last, so the page is up to date before a path is asked for. m_saving keeps a redraw
    // that happens while the choice is still open from asking a second time.
    if (m_view->exported() && !m_saving)
        saveExport();
}

void LibraryViewWidget::redrawEntries()
{
    // m_drawn is unset before the first drawing, and an unset optional equals no list, so even an
    // empty list is drawn once. After that, a change of the busy state or the problem alone leaves
    // the rows in place.
    if (m_drawn == m_view->entries())
        return;
    m_drawn = m_view->entries();
    // The callback holds its own copy of the entries, so an index always refers to the list this
    // count was taken from, even after m_drawn is replaced.
    m_entries->setRows(int(m_drawn->size()),
                       [this, entries = *m_drawn](int index) { return entryRow(entries[index]); });
}

QWidget* LibraryViewWidget::entryRow(const Record& entry)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("entry-") + entry.id());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    const QString name = entry.text(QStringLiteral("name"));
    // A trashed entry can only be restored: its name is a plain label, and the row returns before
    // the open button and the actions menu are added.
    if (m_view->place().trash) {
        auto* icon = new QLabel;
        showSymbol(*icon, QStringLiteral("trash"), 16);
        line->addWidget(icon);
        line->addWidget(FormLook::plain(name), 1);
        QPushButton* restore =
            button(QStringLiteral("restore-") + entry.id(), QStringLiteral("Restore"));
        Look::makeBorderless(*restore);
        connect(restore, &QPushButton::clicked, m_view, [this, entry] { m_view->restore(entry); });
        line->addWidget(restore);
        return row;
    }
    // Anything that isn't a folder opens as a file page, whatever its kind. "Export copy" in the
    // menu is stricter and needs the kind "file".
    if (LibraryView::isFolder(entry)) {
        QPushButton* open =
            linkButton(QStringLiteral("folder-") + entry.id(), name, QStringLiteral("folder"));
        connect(open, &QPushButton::clicked, this, [this, entry] { push(m_view->folder(entry)); });
        line->addWidget(open, 1);
    } else {
        QPushButton* open =
            linkButton(QStringLiteral("export-") + entry.id(), name, QStringLiteral("doc"));
        connect(open, &QPushButton::clicked, this, [this, entry] { openFile(entry); });
        // The room beside it is the name's: a name is cut only where the row ends.
        line->addWidget(open, 1);
    }
    line->addWidget(actionsMenu(entry));
    return row;
}

QToolButton* LibraryViewWidget::actionsMenu(const Record& entry)
{
    auto* actions = new QToolButton;
    actions->setObjectName(QStringLiteral("actions-") + entry.id());
    actions->setToolTip(QStringLiteral("File actions"));
    actions->setAccessibleName(actions->toolTip());
    actions->setIcon(symbol(QStringLiteral("ellipsis.circle")));
    actions->setAutoRaise(true);
    actions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(actions);
    if (LibraryView::exportable(entry)) {
        QAction* exportCopy = menu->addAction(QStringLiteral("Export copy"));
        exportCopy->setObjectName(QStringLiteral("export-copy"));
        connect(exportCopy, &QAction::triggered, m_view,
                [this, entry] { m_view->exportCopy(entry); });
    }
    QAction* rename = menu->addAction(QStringLiteral("Rename"));
    rename->setObjectName(QStringLiteral("rename"));
    // The entry is captured by value and handed to the view first, so that askName() finds it as
    // the one to rename and starts with its present name.
    connect(rename, &QAction::triggered, this, [this, entry] {
        m_view->startRename(entry);
        askName();
    });
    QAction* trash = menu->addAction(QStringLiteral("Move to trash"));
    trash->setObjectName(QStringLiteral("move-to-trash"));
    connect(trash, &QAction::triggered, this, [this, entry] { askTrash(entry); });
    actions->setMenu(menu);
    return actions;
}

void LibraryViewWidget::push(LibraryRequest request)
{
    if (!m_stack)
        return;
    // Copied first, because the request is moved into the new page before the title is used.
    const QString title = request.title;
    // The new page gets the same stack, so folders can be opened to any depth from one another.
    m_stack->push(new LibraryViewWidget(std::move(request), m_stack), title);
}

void LibraryViewWidget::openFile(const Record& entry)
{
    if (!m_stack)
        return;
    LibraryView* view = m_view;
    // The callback given to the file page may run after this list is gone, so it holds a guarded
    // pointer and then does nothing. The lambda is itself a coroutine: `alive` lives in the lambda
    // object, which therefore has to outlive the task it returns.
    const QPointer<LibraryView> alive(view);
    auto* page = new LibraryFileViewWidget(LibraryFileRequest{m_view->request(), entry,
                                                              [alive]() -> QCoro::Task<void> {
                                                                  if (alive)
                                                                      co_await alive->load();
                                                              }},
                                           m_stack);
    m_stack->push(page, entry.text(QStringLiteral("name")));
}

void LibraryViewWidget::askName()
{
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("library-name-dialog"));
    // The dialog isn't waited for: open() returns at once, and the dialog deletes itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(m_view->dialogTitle());
    dialog->setLabelText(QStringLiteral("Name"));
    dialog->setOkButtonText(QStringLiteral("Save"));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    dialog->setTextValue(m_view->renaming() ? m_view->renaming()->text(QStringLiteral("name"))
                                            : QString());
    // Emitted only when the dialog is accepted. After a cancel the view keeps its rename entry,
    // which is harmless as long as each askName() follows startNewFolder() or startRename().
    connect(dialog, &QInputDialog::textValueSelected, m_view, &LibraryView::saveName);
    dialog->open();
}

void LibraryViewWidget::askTrash(const Record& entry)
{
    const QString title =
        composed(QStringLiteral("Move “%1” to trash?"), {entry.text(QStringLiteral("name"))});
    const Confirmation asked = confirmation(QStringLiteral("library-trash-confirmation"), title,
                                            QString(), QStringLiteral("Move to trash"),
                                            QStringLiteral("library-trash-confirm"), this);
    // Only the confirming button is connected; closing the box in another way leaves the entry
    // where it is.
    connect(asked.action, &QPushButton::clicked, m_view,
            [this, entry] { m_view->moveToTrash(entry); });
    asked.box->open();
}

void LibraryViewWidget::saveExport()
{
    m_saving = true;
    // Without a save chooser the path is empty, which finishExport() treats like a cancel: the
    // bytes are dropped and nothing is written.
    const QString path = m_view->request().chooseSave
                             ? m_view->request().chooseSave(m_view->exportName())
                             : QString();
    m_saving = false;
    // The view empties its export before it emits changed(), so the redraw this causes doesn't
    // come back here, although m_saving is already false.
    m_view->finishExport(path);
}
