/*
 * Lays out a project's screen once and then refills its lists from the ProjectOverview it owns.
 * The constructor builds the fixed parts, and redraw() replaces the rows and sets what is enabled
 * or visible. Clicks start the model's coroutines detached, some of them after a file chooser or a
 * confirmation. The outcome comes back by signal: changed() leads to redraw(), exportReady() to
 * the save dialog and closed() to closing the sheet.
 */
#include "app/projects/ProjectOverviewWidget.h"

#include "app/kit/ClampedLabel.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "client/async/TaskSlot.h"
#include "client/documents/ServerPage.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// `request` is copied into the model because the body still reads its webButton. `project` is
// moved, so from here on its id must be asked of m_view.
ProjectOverviewWidget::ProjectOverviewWidget(ProjectsRequest request, Record project,
                                             QWidget* parent)
    : QWidget(parent), m_view(new ProjectOverview(request, std::move(project), this)),
      m_form(new QWidget)
{
    setObjectName(QStringLiteral("project-overview"));
    QBoxLayout* column = nullptr;
    fillWith(this, formPage(m_view->activity(), m_form, column, FormHeight::fitted));

    column->addWidget(FormLook::section(QStringLiteral("AI conversations"), m_conversations));

    QBoxLayout* storage = nullptr;
    column->addWidget(FormLook::section(QStringLiteral("Storage"), storage));
    // The rows have a container of their own, so that clearing m_storage in redraw() leaves the
    // upload button and the caption below them in place.
    auto* rows = new QWidget;
    m_storage = new QVBoxLayout(rows);
    m_storage->setContentsMargins(0, 0, 0, 0);
    storage->addWidget(rows);
    QPushButton* upload =
        FormLook::button(QStringLiteral("storage-upload"), QStringLiteral("Upload to storage"),
                         QStringLiteral("square.and.arrow.up"));
    connect(upload, &QPushButton::clicked, this, &ProjectOverviewWidget::chooseUpload);
    storage->addWidget(upload, 0, Qt::AlignLeft);
    QLabel* footer =
        FormLook::caption(QStringLiteral("Shared with project members and readable by the "
                                         "project's agents."));
    footer->setWordWrap(true);
    storage->addWidget(footer);

    // Built for every member and hidden by redraw() for those who are not the owner, so a changed
    // answer needs no new layout.
    QBoxLayout* owned = nullptr;
    m_ownerSection = FormLook::section(QString(), owned);
    QPushButton* remove =
        FormLook::button(QStringLiteral("project-delete"), QStringLiteral("Delete project"));
    Look::makeDestructive(*remove);
    connect(remove, &QPushButton::clicked, this, &ProjectOverviewWidget::askDeletion);
    owned->addWidget(remove, 0, Qt::AlignLeft);
    column->addWidget(m_ownerSection);

    // The section is left out altogether when the request offers no web button.
    if (request.webButton) {
        QBoxLayout* web = nullptr;
        column->addWidget(FormLook::section(QString(), web));
        QWidget* button =
            request.webButton(ServerPage(ServerPage::Kind::Project, m_view->project().id()));
        button->setObjectName(QStringLiteral("overview-open-on-web"));
        web->addWidget(button, 0, Qt::AlignLeft);
    }

    // The connections come before the first reload, so that its changed() is not missed.
    connect(m_view, &ProjectOverview::changed, this, &ProjectOverviewWidget::redraw);
    connect(m_view, &ProjectOverview::exportReady, this, &ProjectOverviewWidget::offerSave);
    connect(m_view, &ProjectOverview::closed, this, [this] { closeSheet(this); });
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, m_view, &ProjectOverview::reload);
    // Conversations are already at hand and show at once; the storage rows follow when the reload
    // answers.
    redraw();
    m_view->reload();
}

// Throws away every row and builds new ones, so no pointer to a row may be kept across a changed()
// signal. Disabling the form while an action runs keeps a second one from being started by its
// buttons.
void ProjectOverviewWidget::redraw()
{
    m_form->setEnabled(!m_view->busy());

    FormLook::clear(m_conversations);
    const QList<Record> conversations = m_view->conversations();
    // Only the conversations have a line for the empty case; an empty storage, or one not loaded
    // yet, simply shows no rows.
    if (conversations.isEmpty())
        m_conversations->addWidget(FormLook::secondary(QStringLiteral("No conversations yet.")));
    for (const Record& chat : conversations)
        m_conversations->addWidget(conversationRow(chat));

    FormLook::clear(m_storage);
    for (const Record& entry : m_view->storage())
        m_storage->addWidget(storageRow(entry));

    m_ownerSection->setVisible(m_view->owner());
}

QWidget* ProjectOverviewWidget::conversationRow(const Record& chat)
{
    QBoxLayout* rows = nullptr;
    QPushButton* button = RowLook::rowButton(QStringLiteral("overview-chat-") + chat.id(), rows);
    auto* title = new ClampedLabel(1);
    title->setText(chat.title());
    rows->addWidget(title);
    // The model line is left out when the chat names none, so the row is then a single line high.
    if (const QString model = chat.text(QStringLiteral("model")); !model.isEmpty())
        rows->addWidget(RowLook::secondary(model));
    // The chat is copied into the handler, as the list it came from is a temporary of redraw().
    // With m_view as the context, the handler goes when the model does.
    connect(button, &QPushButton::clicked, m_view, [view = m_view, chat] { view->open(chat); });
    return button;
}

// Both handlers hold a copy of the entry, because a later load replaces the list that `entry`
// refers to. The whole record is kept, not just the name, since the download also needs its size.
QWidget* ProjectOverviewWidget::storageRow(const Record& entry)
{
    const QString name = ProjectOverview::storageName(entry);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("storage-") + name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);

    auto* save = new QPushButton(symbol(QStringLiteral("doc")), FormLook::asWritten(name));
    save->setObjectName(QStringLiteral("storage-save"));
    save->setFlat(true);
    save->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px;"));
    // The click only starts the download. The question of where to save comes later, in
    // offerSave(), once the bytes have arrived.
    connect(save, &QPushButton::clicked, m_view, [view = m_view, entry] {
        runDetached(view->save(entry), QStringLiteral("saving a stored file"));
    });
    line->addWidget(save, 1);
    line->addWidget(FormLook::caption(ProjectOverview::sizeText(entry)));

    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("storage-delete"));
    remove->setIcon(symbol(QStringLiteral("trash")));
    // The button shows only an icon, so the same words serve as its tooltip and as its name for
    // screen readers.
    const QString label = composed(QStringLiteral("Delete %1"), {name});
    remove->setToolTip(FormLook::tip(label));
    remove->setAccessibleName(label);
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, entry] { askRemoval(entry); });
    line->addWidget(remove);
    return row;
}

void ProjectOverviewWidget::chooseUpload()
{
    auto* dialog = new QFileDialog(window(), QStringLiteral("Upload to storage"));
    dialog->setObjectName(QStringLiteral("storage-chooser"));
    // Limits the choice to one file that exists, matching upload(), which takes a single path.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, m_view, [view = m_view](const QString& path) {
        runDetached(view->upload(path), QStringLiteral("uploading to project storage"));
    });
    // open() returns at once, so the dialog must live on the heap; it deletes itself on closing.
    // Cancelling emits no fileSelected, and nothing is uploaded.
    dialog->open();
}

void ProjectOverviewWidget::offerSave(const QByteArray& bytes, const QString& name)
{
    auto* dialog = new QFileDialog(window(), QStringLiteral("Save file"));
    dialog->setObjectName(QStringLiteral("storage-save-panel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Suggests the stored name; the person may still choose another name or folder.
    dialog->selectFile(name);
    // The handler's copy of the bytes shares their data and keeps it alive until the dialog is
    // deleted, long after the signal's reference has ended.
    connect(dialog, &QFileDialog::fileSelected, m_view,
            [view = m_view, bytes](const QString& path) {
                // QSaveFile writes to a temporary file and puts it in place only on commit(), so a
                // failure leaves an existing file as it was. The checks run in order: if 10 of 20
                // bytes are written, commit() is never reached and the partial file is discarded.
                // The reason then shows on the screen's problem line.
                QSaveFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                    !file.commit())
                    view->activity().setProblem(file.errorString());
            });
    dialog->open();
}

void ProjectOverviewWidget::askRemoval(const Record& entry)
{
    const Confirmation asked =
        confirmation(QStringLiteral("storage-confirm"), m_view->removeQuestion(entry), QString(),
                     QStringLiteral("Delete"), QStringLiteral("storage-confirm-delete"), this);
    // The removal hangs on the confirming button alone, so dismissing the box in another way sends
    // nothing. The entry is copied because the rows may be rebuilt while the question stands.
    connect(asked.action, &QPushButton::clicked, m_view, [view = m_view, entry] {
        runDetached(view->removeStored(entry), QStringLiteral("deleting a stored file"));
    });
    asked.box->open();
}

void ProjectOverviewWidget::askDeletion()
{
    const Confirmation asked =
        confirmation(QStringLiteral("project-delete-confirm"), m_view->deleteQuestion(), QString(),
                     QStringLiteral("Delete project"), QStringLiteral("project-delete-go"), this);
    // After a successful deletion the model emits closed(), which closes the sheet, so nothing is
    // left to do here.
    connect(asked.action, &QPushButton::clicked, m_view, [view = m_view] {
        runDetached(view->deleteProject(), QStringLiteral("deleting a project"));
    });
    asked.box->open();
}
