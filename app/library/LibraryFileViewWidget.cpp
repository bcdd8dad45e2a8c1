/*
 * Builds the page's controls once and afterwards only redraws them from LibraryFileView. A control
 * calls a method of the view, the view emits changed, and redraw copies the view's state into the
 * widgets, rebuilding the two lists only when they differ from the copies last drawn. The first
 * show starts the loading. A finished download also arrives through redraw, which opens the save
 * chooser and hands the path back to finishExport.
 */
#include "app/library/LibraryFileViewWidget.h"

#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/Problem.h"
#include "app/kit/ScreenActivity.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "app/kit/Symbol.h"
#include "app/library/LibraryFileView.h"
#include "app/library/TextEditorPresenting.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& name, const QString& text, const QString& symbolName)
{
    auto* made = new QPushButton(symbol(symbolName), text);
    made->setObjectName(name);
    Look::makeBorderless(*made);
    made->setStyleSheet(QStringLiteral("text-align: left;"));
    return made;
}

SelectableText* monospacedCaption(const QString& name)
{
    SelectableText* shown = FormLook::monospaced(QString(), 0.85);
    shown->setObjectName(name);
    return shown;
}

QString firstLines(const QString& text, int count)
{
    // Starting at -1 makes the first search begin at 0. With a count of 2, "a\nb\nc" has newlines
    // at 1 and 3 and is cut at 3, giving "a\nb"; a text with fewer newlines than the count is
    // returned whole.
    qsizetype at = -1;
    for (int line = 0; line < count; ++line) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            return text;
    }
    return text.left(at);
}

} // namespace

// The view is a child of this widget and goes with it. The stack is only borrowed and may be null,
// in which case the edit button does nothing and no title is set.
LibraryFileViewWidget::LibraryFileViewWidget(LibraryFileRequest request, NavigationStack* stack,
                                             QWidget* parent)
    : QWidget(parent), m_view(new LibraryFileView(std::move(request), this)), m_stack(stack),
      m_list(new QWidget), m_problem(new Problem), m_version(FormLook::picker()),
      m_copy(button(QStringLiteral("file-copy-reference"), QStringLiteral("Copy reference"),
                    QStringLiteral("doc.on.doc"))),
      m_edit(button(QStringLiteral("file-edit"), QStringLiteral("Edit as text"),
                    QStringLiteral("pencil"))),
      m_indexError(FormLook::caption(QString())),
      m_preview(monospacedCaption(QStringLiteral("file-preview-text"))),
      m_unused(FormLook::secondary(QStringLiteral("Not used in a chat yet."))),
      m_uses(new QVBoxLayout), m_fileId(monospacedCaption(QStringLiteral("file-id"))),
      m_versionId(monospacedCaption(QStringLiteral("file-version-id")))
{
    setObjectName(QStringLiteral("library-file"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(m_list);
    m_problem->setObjectName(QStringLiteral("file-problem"));
    column->addWidget(m_problem);

    // FormLook::section sets this pointer to the layout inside the new box, so it can be used only
    // after that call.
    QBoxLayout* file = nullptr;
    column->addWidget(FormLook::section(QString(), file));
    auto* picker = new QFormLayout;
    m_version->setObjectName(QStringLiteral("file-version"));
    // QComboBox emits activated only when the person chooses an item, so the index set by redraw
    // does not come back as a pick. Each item carries its version's id as data.
    connect(m_version, &QComboBox::activated, m_view,
            [this](int index) { m_view->pick(m_version->itemData(index).toString()); });
    picker->addRow(QStringLiteral("Version"), m_version);
    file->addLayout(picker);
    QPushButton* exportVersion =
        button(QStringLiteral("file-export"), QStringLiteral("Export this version"),
               QStringLiteral("square.and.arrow.down"));
    connect(exportVersion, &QPushButton::clicked, m_view, &LibraryFileView::exportVersion);
    file->addWidget(exportVersion);
    connect(m_copy, &QPushButton::clicked, m_view, &LibraryFileView::copyReference);
    file->addWidget(m_copy);
    QPushButton* upload =
        button(QStringLiteral("file-upload"), QStringLiteral("Upload new version"),
               QStringLiteral("square.and.arrow.up"));
    connect(upload, &QPushButton::clicked, this, [this] {
        const LibraryRequest& library = m_view->request().library;
        // A cancelled chooser returns "", which uploadVersion ignores.
        if (library.chooseUpload)
            m_view->uploadVersion(library.chooseUpload());
    });
    file->addWidget(upload);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_stack)
            pushTextEditor(*m_stack, m_view->editRequest());
    });
    file->addWidget(m_edit);
    m_indexError->setObjectName(QStringLiteral("file-index-error"));
    file->addWidget(m_indexError);
    file->addWidget(FormLook::caption(
        QStringLiteral("Copy reference gives a chat this exact version to read.")));

    QBoxLayout* preview = nullptr;
    m_previewSection = FormLook::section(QStringLiteral("Preview"), preview);
    m_previewSection->setObjectName(QStringLiteral("file-preview"));
    preview->addWidget(m_preview);
    column->addWidget(m_previewSection);

    QBoxLayout* uses = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Used in chats"), uses));
    m_unused->setObjectName(QStringLiteral("file-unused"));
    uses->addWidget(m_unused);
    uses->addLayout(m_uses);

    QBoxLayout* details = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Details"), details));
    details->addWidget(m_fileId);
    details->addWidget(m_versionId);
    column->addStretch(1);
    outer->addWidget(scrolling(m_list), 1);

    connect(m_view, &LibraryFileView::changed, this, &LibraryFileViewWidget::redraw);
    // The view signals nothing until it loads, which waits for the first show, so the starting
    // state is drawn by hand.
    redraw();
}

void LibraryFileViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading waits until the page is shown, so a page that is made but not shown sends no
    // requests.
    m_view->appear();
}

void LibraryFileViewWidget::redraw()
{
    // Only work run by the activity, an export or an upload, disables the page. The first load and
    // the reading of a preview leave it usable, so another version can be picked meanwhile.
    m_list->setEnabled(!m_view->activity().busy());
    m_problem->setText(m_view->activity().problem());
    // The drawn copy starts as an empty optional, which differs even from an empty list, so the
    // first redraw always fills the picker.
    if (m_drawnVersions != m_view->versions()) {
        m_drawnVersions = m_view->versions();
        // Clearing and refilling moves the current index, and the blocker keeps the picker from
        // reporting that as a change.
        const QSignalBlocker quiet(m_version);
        m_version->clear();
        for (const Record& version : m_view->versions())
            m_version->addItem(LibraryFileView::versionLabel(version), version.id());
    }
    {
        const QSignalBlocker quiet(m_version);
        // Set on every redraw, as the pick can move while the list stays the same. An id that is
        // not listed gives -1, which leaves the picker without a selection.
        m_version->setCurrentIndex(m_version->findData(m_view->version()));
    }
    m_copy->setText(m_view->copied() ? QStringLiteral("Reference copied")
                                     : QStringLiteral("Copy reference"));
    m_edit->setVisible(m_view->editable());
    m_indexError->setText(m_view->indexError());
    m_indexError->setVisible(!m_view->indexError().isEmpty());
    // An empty file's preview has a value and keeps the section on show; while a read is under way
    // there is none and the section is hidden.
    m_previewSection->setVisible(m_view->preview().has_value());
    m_preview->setText(firstLines(m_view->preview().value_or(QString()), previewLines));
    if (m_drawnUses != m_view->uses()) {
        m_drawnUses = m_view->uses();
        // m_uses holds only the rows. The label for an unused file sits beside it in the outer
        // layout, so it survives the clearing.
        FormLook::clear(m_uses);
        for (const Record& use : m_view->uses())
            m_uses->addWidget(FormLook::plain(LibraryFileView::useLabel(use)));
    }
    m_unused->setVisible(m_view->uses().isEmpty());
    m_fileId->setText(QStringLiteral("File ID ") + m_view->entry().id());
    m_versionId->setText(QStringLiteral("Version ") + m_view->version());
    // Retitling lets "Back" go again, which must not touch an editor pushed above.
    if (const QString title = m_view->entry().text(QStringLiteral("name"));
        m_stack && title != m_title) {
        m_title = title;
        m_stack->setTitle(this, title);
    }
    // The save dialog runs an event loop of its own, so changed can arrive while it is open;
    // without m_saving a second dialog would open for the same export.
    if (m_view->exported() && !m_saving)
        saveExport();
}

void LibraryFileViewWidget::saveExport()
{
    m_saving = true;
    const LibraryRequest& library = m_view->request().library;
    // Without a chooser the path is "", and the export is dropped just as on a cancel.
    const QString path = library.chooseSave ? library.chooseSave(m_view->exportName()) : QString();
    m_saving = false;
    // The view empties its export before it signals, so the redraw this causes does not ask for a
    // path again.
    m_view->finishExport(path);
}
