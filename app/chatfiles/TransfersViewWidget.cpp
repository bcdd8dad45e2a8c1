/*
 * Draws the state of a TransfersView and passes clicks and edits back to it. The fixed widgets are
 * built once in the constructor; after that each changed signal runs redraw, which copies the
 * state into them. Folder rows, transfer rows and the destination list are rebuilt only when the
 * data they were drawn from differs. When the view holds an export, redraw queues save, which asks
 * for a path and hands it to finishExport.
 */
#include "app/chatfiles/TransfersViewWidget.h"

#include "app/chatfiles/TransfersView.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/PageHold.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SectionBox.h"
#include "app/kit/ShowText.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using FormLook::button;

using FormLook::monospaced;

} // namespace

// The request is moved into the view, so everything later reads it through m_view->context(). The
// view is a child of this widget, while the other widgets start without a parent and get one as
// the layouts take them in. m_selection and m_folder are set only in the body, so redraw must not
// run before both exist.
TransfersViewWidget::TransfersViewWidget(TransfersRequest request, QWidget* parent)
    : QWidget(parent), m_view(new TransfersView(std::move(request), this)), m_list(new QWidget),
      m_refresh(button(QStringLiteral("transfers-refresh"), QStringLiteral("Refresh"),
                       QStringLiteral("arrow.clockwise"))),
      m_problem(new Problem), m_progress(new QProgressBar), m_file(monospaced(QString(), 1.0)),
      m_preview(button(QStringLiteral("transfers-preview"), QStringLiteral("Preview text"))),
      m_previewText(monospaced(QString(), 0.85)),
      m_edit(button(QStringLiteral("workspace-edit"), QStringLiteral("Edit as text"),
                    QStringLiteral("pencil"))),
      m_destination(FormLook::picker()), m_path(new QLineEdit),
      m_request(button(QStringLiteral("transfers-request"), QString())),
      m_up(button(QStringLiteral("transfers-up"), QStringLiteral("Up one folder"),
                  QStringLiteral("arrow.up"))),
      m_upload(new QWidget), m_noFiles(FormLook::secondary(QStringLiteral("No visible files"))),
      m_entries(new QVBoxLayout), m_more(FormLook::caption(QString())), m_transfers(new QVBoxLayout)
{
    setObjectName(QStringLiteral("transfers"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    connect(m_refresh, &QPushButton::clicked, m_view, &TransfersView::refresh);
    bar->addWidget(m_refresh);
    QPushButton* done = button(QStringLiteral("transfers-done"), QStringLiteral("Done"));
    // The close function is looked up at the click and may be empty; calling an empty
    // std::function would throw, hence the test.
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_view->context().close)
            m_view->context().close();
    });
    bar->addWidget(done);
    outer->addLayout(bar);

    auto* column = new QVBoxLayout(m_list);
    m_problem->setObjectName(QStringLiteral("transfers-problem"));
    column->addWidget(m_problem);
    m_progress->setObjectName(QStringLiteral("transfers-busy"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    // FormLook::section returns the box and sets this pointer to the layout that the rows go into.
    QBoxLayout* selection = nullptr;
    m_selection = FormLook::section(QStringLiteral("Selected file"), selection);
    m_selection->setObjectName(QStringLiteral("transfers-selection"));
    m_file->setObjectName(QStringLiteral("transfers-file"));
    selection->addWidget(m_file);
    connect(m_preview, &QPushButton::clicked, m_view, &TransfersView::showPreview);
    selection->addWidget(m_preview, 0, Qt::AlignLeft);
    m_previewText->setObjectName(QStringLiteral("transfers-preview-text"));
    selection->addWidget(m_previewText);
    // The editor is handed the chat and the file selected at the moment of the click, not those
    // from when the button was made.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_view->context().edit)
            m_view->context().edit(TextDocument::Workspace{m_view->chatId(), m_view->file()}, this);
    });
    selection->addWidget(m_edit, 0, Qt::AlignLeft);
    m_destination->setObjectName(QStringLiteral("transfers-destination"));
    m_destination->setToolTip(QStringLiteral("Destination"));
    // activated fires only for a choice made by the person, so the index set in redrawSelection
    // does not come back as a new target. The item data is the chat id, or an empty string for an
    // export.
    connect(m_destination, &QComboBox::activated, m_view,
            [this](int index) { m_view->setTarget(m_destination->itemData(index).toString()); });
    selection->addWidget(m_destination);
    m_path->setObjectName(QStringLiteral("transfers-destination-path"));
    m_path->setPlaceholderText(QStringLiteral("Destination path"));
    // textEdited, unlike textChanged, stays silent when the program sets the text, so drawing the
    // destination does not call setDestination again.
    connect(m_path, &QLineEdit::textEdited, m_view, &TransfersView::setDestination);
    selection->addWidget(m_path);
    connect(m_request, &QPushButton::clicked, m_view, &TransfersView::requestTransfer);
    selection->addWidget(m_request, 0, Qt::AlignLeft);
    QPushButton* deselect =
        button(QStringLiteral("transfers-deselect"), QStringLiteral("Deselect"));
    connect(deselect, &QPushButton::clicked, m_view, &TransfersView::deselect);
    selection->addWidget(deselect, 0, Qt::AlignLeft);
    column->addWidget(m_selection);

    QBoxLayout* folder = nullptr;
    // The header stays empty here because redrawEntries sets it from the view on every redraw.
    m_folder = FormLook::section(QString(), folder);
    m_folder->setObjectName(QStringLiteral("transfers-folder"));
    connect(m_up, &QPushButton::clicked, m_view, &TransfersView::up);
    folder->addWidget(m_up, 0, Qt::AlignLeft);
    // The button and its notice share one container, so redrawEntries shows or hides both with a
    // single call.
    auto* upload = new QVBoxLayout(m_upload);
    upload->setContentsMargins(0, 0, 0, 0);
    QPushButton* uploadHere =
        button(QStringLiteral("transfers-upload"), QStringLiteral("Upload here"),
               QStringLiteral("square.and.arrow.up"));
    connect(uploadHere, &QPushButton::clicked, this, [this] {
        if (m_view->context().chooseUpload)
            m_view->upload(m_view->context().chooseUpload());
    });
    upload->addWidget(uploadHere, 0, Qt::AlignLeft);
    upload->addWidget(FormLook::caption(
        QStringLiteral("Files in a shared workspace may be visible to project members.")));
    folder->addWidget(m_upload);
    m_noFiles->setObjectName(QStringLiteral("transfers-no-files"));
    folder->addWidget(m_noFiles);
    // The entry rows have a layout of their own, so clearing them leaves the buttons and labels
    // around them in place.
    folder->addLayout(m_entries);
    m_more->setObjectName(QStringLiteral("transfers-more"));
    folder->addWidget(m_more);
    column->addWidget(m_folder);

    QBoxLayout* transfers = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Transfers"), transfers));
    transfers->addLayout(m_transfers);
    column->addStretch(1);
    outer->addWidget(scrolling(m_list), 1);

    // Connected once every widget exists, since redraw touches nearly all of them. The direct call
    // below draws the starting state, for which no signal has to arrive.
    connect(m_view, &TransfersView::changed, this, &TransfersViewWidget::redraw);
    PageHold::of(this).follow(m_view);
    redraw();
}

void TransfersViewWidget::showEvent(QShowEvent* event)
{
    // Qt also sends show events when a minimized window comes back, so appear has to cope with
    // repeated calls.
    QWidget::showEvent(event);
    m_view->appear();
}

void TransfersViewWidget::redraw()
{
    const bool busy = m_view->busy();
    // Disabling the list disables everything inside it. Refresh sits in the bar outside the list
    // and needs its own call, and Done is left enabled so the sheet can be closed during an
    // action.
    m_list->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_problem->setText(m_view->problem());
    m_progress->setVisible(busy);
    redrawSelection();
    redrawEntries();
    redrawTransfers();
    // The export stays in the view until finishExport, and redraw may run several times before
    // then. m_saving lets only the first of these runs queue a save dialog.
    if (m_view->exported() && !m_saving) {
        m_saving = true;
        // After this change is drawn: the save dialog runs a loop of its own.
        QMetaObject::invokeMethod(this, &TransfersViewWidget::save, Qt::QueuedConnection);
    }
}

void TransfersViewWidget::save()
{
    // Without a chooser the path is empty, which finishExport takes as a cancelled save, so the
    // export is still forgotten.
    const QString path = m_view->context().chooseSave
                             ? m_view->context().chooseSave(m_view->exportName())
                             : QString();
    // Cleared only after the dialog has returned: redraws that run inside its event loop still
    // find the export and would otherwise queue a second dialog.
    m_saving = false;
    m_view->finishExport(path);
}

void TransfersViewWidget::redrawSelection()
{
    const QString& file = m_view->file();
    // Hiding the section hides all its parts, yet they are filled below anyway, so they are up to
    // date when a file is selected.
    m_selection->setVisible(!file.isEmpty());
    m_file->setText(file);
    m_preview->setVisible(m_view->previewAllowed());
    m_previewText->setVisible(m_view->preview().has_value());
    m_previewText->setText(m_view->preview().value_or(QString()));
    // Editing needs both a chat that accepts uploads and an edit function in the request; the
    // button is hidden if either is lacking.
    m_edit->setVisible(m_view->uploadAllowed() && bool(m_view->context().edit));
    // m_drawnTargets starts without a value, which differs even from an empty list. The first draw
    // therefore always fills the box, and the export item is there when the chat has no targets.
    if (m_drawnTargets != m_view->targets()) {
        m_drawnTargets = m_view->targets();
        // Clearing and filling move the current index, and the blocker keeps those signals from
        // going out.
        const QSignalBlocker quiet(m_destination);
        m_destination->clear();
        m_destination->addItem(QStringLiteral("Export to this device"), QString());
        for (const Record& target : m_view->targets())
            m_destination->addItem(TransfersView::targetLabel(target),
                                   target.text(QStringLiteral("chatId")));
    }
    {
        const QSignalBlocker quiet(m_destination);
        // The index is set on every redraw, since the target can change while the list stays the
        // same. With two targets the export is item 0 and the chats are items 1 and 2, so the
        // second chat's id selects 2. An id that is not found gives -1, which max raises to 0.
        m_destination->setCurrentIndex(std::max(0, m_destination->findData(m_view->target())));
    }
    // An empty target stands for an export to this computer, which needs no destination path and
    // gets a different button text.
    const bool toChat = !m_view->target().isEmpty();
    m_path->setVisible(toChat);
    showText(*m_path, m_view->destination());
    m_request->setText(toChat ? QStringLiteral("Request transfer")
                              : QStringLiteral("Prepare export"));
}

void TransfersViewWidget::redrawEntries()
{
    m_folder->setHeader(m_view->header());
    m_up->setVisible(!m_view->directory().isEmpty());
    m_upload->setVisible(m_view->uploadAllowed());
    m_noFiles->setVisible(m_view->showsNoFiles());
    m_more->setVisible(m_view->more() >= 1);
    m_more->setText(m_view->moreText());
    // The selected file counts as well as the entries, because its row carries the checkmark.
    // m_drawnEntries has no value at first, so the first call does not return here. The parts
    // above are cheap to set and are updated each time.
    if (m_drawnEntries == m_view->entries() && m_drawnFile == m_view->file())
        return;
    m_drawnEntries = m_view->entries();
    m_drawnFile = m_view->file();
    FormLook::clear(m_entries);
    for (const Record& entry : m_view->entries()) {
        const QString type = entry.text(QStringLiteral("type"));
        const QString path = m_view->pathOf(entry);
        QString image = QStringLiteral("doc");
        // The folder test comes first, so the checkmark can only appear on an entry that is not a
        // folder.
        if (type == QLatin1String("dir"))
            image = QStringLiteral("folder");
        else if (path == m_view->file())
            image = QStringLiteral("checkmark.circle.fill");
        QPushButton* row = button(QStringLiteral("entry-") + entry.text(QStringLiteral("name")),
                                  entry.text(QStringLiteral("name")), image);
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("text-align: left;"));
        // An entry of another type is still listed but cannot be clicked, so open receives only
        // folders and files from here.
        row->setEnabled(type == QLatin1String("dir") || type == QLatin1String("file"));
        // The entry is captured by value, so the click does not depend on the view's list, which
        // may have been replaced since.
        connect(row, &QPushButton::clicked, m_view, [this, entry] { m_view->open(entry); });
        m_entries->addWidget(row);
    }
}

void TransfersViewWidget::redrawTransfers()
{
    // The rows name chats by the targets too.
    if (m_drawnTransfers == m_view->transfers() && m_namedBy == m_view->targets())
        return;
    // Both copies are taken together, as the test above compares both. m_drawnTransfers starts
    // without a value, so an empty first list still gets its "No recent transfers" line.
    m_drawnTransfers = m_view->transfers();
    m_namedBy = m_view->targets();
    FormLook::clear(m_transfers);
    if (m_view->transfers().isEmpty())
        m_transfers->addWidget(FormLook::secondary(QStringLiteral("No recent transfers")));
    for (const Record& transfer : m_view->transfers())
        m_transfers->addWidget(transferRow(transfer));
}

// Builds one row without a parent; the layout in redrawTransfers takes it over. The id goes into
// the object names so that the widgets of different transfers can be told apart.
QWidget* TransfersViewWidget::transferRow(const Record& transfer)
{
    const QString id = transfer.text(QStringLiteral("id"));
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("transfer-") + id);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(6);
    QLabel* source = FormLook::plain(transfer.text(QStringLiteral("sourcePath")));
    source->setFont(Look::scaled(font(), 1.0, QFont::Bold));
    lines->addWidget(source);
    lines->addWidget(FormLook::plain(QStringLiteral("From ") +
                                     m_view->name(transfer.text(QStringLiteral("sourceChatId")))));
    const QString destination = transfer.text(QStringLiteral("destinationChatId"));
    // A transfer without a destination chat is an export. Otherwise the line reads like "To Notes
    // / docs/a.txt", with the chat's name before the path.
    lines->addWidget(FormLook::plain(destination.isEmpty()
                                         ? QStringLiteral("Export to this device")
                                         : QStringLiteral("To ") + m_view->name(destination) +
                                               QStringLiteral(" / ") +
                                               transfer.text(QStringLiteral("destinationPath"))));
    QLabel* state = FormLook::secondary(TransfersView::stateText(transfer));
    state->setObjectName(QStringLiteral("transfer-state-") + id);
    lines->addWidget(state);
    // Tests whether a size is present, not its value: an empty file shows "0 bytes", and a
    // transfer without a size shows no line.
    if (const std::optional<qint64> size = transfer.number(QStringLiteral("size")))
        lines->addWidget(FormLook::caption(QString::number(*size) + QStringLiteral(" bytes")));
    const QString note = transfer.text(QStringLiteral("note"));
    if (!note.isEmpty())
        lines->addWidget(FormLook::caption(note));
    auto* actions = new QHBoxLayout;
    // The digest is shown only while approval is awaited, next to the button that approves it.
    if (TransfersView::awaitsApproval(transfer)) {
        lines->addWidget(
            monospaced(QStringLiteral("SHA-256 ") + transfer.text(QStringLiteral("sha256")), 0.85));
        QPushButton* approve =
            button(QStringLiteral("transfer-approve-") + id, QStringLiteral("Approve this file"));
        Look::makeBorderless(*approve);
        // The captured copy is the record this row was drawn from, so approve gets the same digest
        // that the person sees here.
        connect(approve, &QPushButton::clicked, m_view,
                [this, transfer] { m_view->approve(transfer); });
        actions->addWidget(approve);
    }
    // The three action tests are independent of each other; a transfer that meets none of them
    // gets a row without buttons.
    if (TransfersView::cancellable(transfer)) {
        QPushButton* cancel =
            button(QStringLiteral("transfer-cancel-") + id, QStringLiteral("Cancel transfer"));
        Look::makeBorderless(*cancel);
        // Destructive: red in place of the borderless tint.
        setTone(*cancel, Tone::failure);
        connect(cancel, &QPushButton::clicked, m_view,
                [this, transfer] { m_view->cancelTransfer(transfer); });
        actions->addWidget(cancel);
    }
    if (TransfersView::savable(transfer)) {
        QPushButton* save =
            button(QStringLiteral("transfer-save-") + id, QStringLiteral("Save a copy"));
        Look::makeBorderless(*save);
        connect(save, &QPushButton::clicked, m_view,
                [this, transfer] { m_view->saveCopy(transfer); });
        actions->addWidget(save);
    }
    // The stretch takes the spare width and keeps the buttons at the left.
    actions->addStretch(1);
    lines->addLayout(actions);
    return row;
}
