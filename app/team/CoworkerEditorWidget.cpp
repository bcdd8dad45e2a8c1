/*
 * Draws the screen on which a coworker is viewed, edited, archived or deleted, or a new one is
 * added. A CoworkerEditor holds the state; the constructor builds the controls once, and redraw
 * then copies the editor's state into them whenever the editor or the chat list reports a change.
 * Input travels the other way: control signals call edit or a start method on the editor, whose
 * changed signal leads back to redraw. Because this forms a loop, redraw writes to controls in
 * ways that do not count as a person's input. Loading starts when the widget is shown, not when it
 * is constructed.
 */
#include "app/team/CoworkerEditorWidget.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/Composed.h"
#include "app/kit/Confirmation.h"
#include "app/kit/DoneSheet.h"
#include "app/kit/FormLook.h"
#include "app/kit/Look.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/Problem.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/kit/Tone.h"
#include "app/team/CoworkerEditor.h"
#include "app/team/TeamWords.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ActionKit.h"
#include "client/documents/ServerPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString leadDescription()
{
    return QStringLiteral("Your lead coworker. It runs work in the background and comes back when "
                          "it is done or needs you.");
}

// Sets a combo box's entries only when they differ, so an open popup is not reset.
void fill(QComboBox& box, const QList<std::pair<QString, QString>>& entries, const QString& value)
{
    // Rebuilding the list moves the current index several times; with signals blocked no listener
    // sees those in-between selections.
    const QSignalBlocker blocked(&box);
    // The count is compared first, so the loop can index both lists without running past either.
    // With two items in the box and three entries, same is false at once and the loop body never
    // runs.
    bool same = box.count() == entries.size();
    for (int index = 0; same && index < entries.size(); ++index)
        same = box.itemText(index) == entries[index].first &&
               box.itemData(index).toString() == entries[index].second;
    if (!same) {
        box.clear();
        for (const auto& [label, data] : entries)
            box.addItem(label, data);
    }
    // This runs even when the entries were kept, because the value may have changed alone. A value
    // that no entry carries gives index -1, which leaves the box with nothing selected.
    box.setCurrentIndex(box.findData(value));
}

} // namespace

// The request is moved into the editor, so the body reads it back through m_editor->request() and
// must not use the parameter again. Most controls start without a parent and are adopted by the
// layouts below. The three section boxes stay null until FormLook::section makes them, so redraw
// may not run before the end of the body.
CoworkerEditorWidget::CoworkerEditorWidget(TeamRequest request, std::optional<QString> id,
                                           QWidget* parent)
    : QWidget(parent), m_editor(new CoworkerEditor(std::move(request), std::move(id), this)),
      m_title(FormLook::plain(QString())), m_problem(new Problem),
      m_created(FormLook::plain(QString())), m_about(nullptr), m_description(FormLook::plain({})),
      m_handle(FormLook::caption({})),
      m_archived(FormLook::secondary(
          QStringLiteral("Archived: it takes no new tasks. Its history stays readable."))),
      m_sees(FormLook::plain({})), m_notifications(FormLook::checkBox(QString(), QString())),
      m_muted(FormLook::caption({})), m_manage(nullptr), m_archive(new QPushButton),
      m_delete(new QWidget), m_deleteButton(new QPushButton), m_stale(new QWidget),
      m_settings(nullptr), m_scope(FormLook::picker()), m_name(new QLineEdit),
      m_responsibility(new QLineEdit), m_instructions(new MultiLineField),
      m_harness(FormLook::picker()), m_model(FormLook::picker()), m_thinking(FormLook::picker()),
      m_save(new QPushButton)
{
    setObjectName(QStringLiteral("coworker-editor"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    m_title->setObjectName(QStringLiteral("coworker-title"));
    m_title->setFont(Look::scaled(m_title->font(), 1.3, QFont::DemiBold));
    column->addWidget(m_title);
    m_problem->setObjectName(QStringLiteral("coworker-problem"));
    column->addWidget(m_problem);
    m_created->setObjectName(QStringLiteral("coworker-created"));
    column->addWidget(m_created);

    // The section call returns the box and hands back the layout to fill through this reference,
    // which is why it starts as null and is used right after.
    QBoxLayout* about = nullptr;
    m_about = FormLook::section(QStringLiteral("About"), about);
    m_about->setObjectName(QStringLiteral("coworker-about"));
    m_description->setObjectName(QStringLiteral("coworker-description"));
    about->addWidget(m_description);
    about->addWidget(m_handle);
    m_archived->setObjectName(QStringLiteral("coworker-archived"));
    about->addWidget(m_archived);
    auto* sees = new QFormLayout;
    m_sees->setObjectName(QStringLiteral("coworker-sees"));
    sees->addRow(QStringLiteral("What it can see"), m_sees);
    about->addLayout(sees);
    auto* access = new QPushButton(QStringLiteral("Access rules"));
    access->setObjectName(QStringLiteral("coworker-access"));
    about->addWidget(access);
    auto* routines = new QPushButton(QStringLiteral("Routines"));
    routines->setObjectName(QStringLiteral("coworker-routines"));
    // An empty routines function in the request hides the button, so the click handler further
    // down can call the function without testing it.
    routines->setVisible(bool(m_editor->request().routines));
    about->addWidget(routines);
    auto* work = new QPushButton(QStringLiteral("Work and history"));
    work->setObjectName(QStringLiteral("coworker-work"));
    about->addWidget(work);
    m_notifications->setObjectName(QStringLiteral("coworker-notifications"));
    about->addWidget(m_notifications);
    m_muted->setObjectName(QStringLiteral("coworker-muted"));
    about->addWidget(m_muted);
    column->addWidget(m_about);

    m_stale->setObjectName(QStringLiteral("coworker-stale"));
    auto* stale = new QVBoxLayout(m_stale);
    stale->setContentsMargins(0, 0, 0, 0);
    stale->addWidget(FormLook::orange(
        QStringLiteral("This coworker changed elsewhere since you started editing. Save is "
                       "refused until you start again from the current settings.")));
    auto* discard = new QPushButton(QStringLiteral("Discard my edits"));
    discard->setObjectName(QStringLiteral("coworker-discard"));
    setTone(*discard, Tone::failure);
    stale->addWidget(discard, 0, Qt::AlignLeft);
    column->addWidget(m_stale);

    QBoxLayout* settings = nullptr;
    m_settings = FormLook::section(QString(), settings);
    auto* fields = new QFormLayout;
    m_scope->setObjectName(QStringLiteral("coworker-scope"));
    fields->addRow(QStringLiteral("Scope"), m_scope);
    m_name->setObjectName(QStringLiteral("coworker-name"));
    fields->addRow(QStringLiteral("Name"), m_name);
    m_responsibility->setObjectName(QStringLiteral("coworker-responsibility"));
    m_responsibility->setPlaceholderText(QStringLiteral("What it is for, in a line"));
    fields->addRow(QStringLiteral("Responsibility"), m_responsibility);
    m_instructions->setObjectName(QStringLiteral("coworker-instructions"));
    m_instructions->setTabChangesFocus(true);
    // Room for five lines plus 16 pixels: a line spacing of 18 gives 5 * 18 + 16 = 106. The height
    // is worked out once, from the font in use at this point.
    m_instructions->setFixedHeight(m_instructions->fontMetrics().lineSpacing() * 5 + 16);
    fields->addRow(QStringLiteral("Instructions"), m_instructions);
    m_harness->setObjectName(QStringLiteral("coworker-harness"));
    // The second argument is the value stored in form.harness and looked up again by fillChoices;
    // the first is just the label. Changing a value here would leave forms that hold the old one
    // without a selection.
    m_harness->addItem(QStringLiteral("Pi"), QStringLiteral("pi"));
    m_harness->addItem(QStringLiteral("DeepSeek Harness"), QStringLiteral("dsh"));
    fields->addRow(QStringLiteral("Harness"), m_harness);
    m_model->setObjectName(QStringLiteral("coworker-model"));
    fields->addRow(QStringLiteral("Model"), m_model);
    m_thinking->setObjectName(QStringLiteral("coworker-thinking"));
    fields->addRow(QStringLiteral("Reasoning"), m_thinking);
    // The form layout has to stay the first item of this section, because redraw reaches it with
    // itemAt(0) to show and hide rows.
    settings->addLayout(fields);
    m_save->setObjectName(QStringLiteral("coworker-save"));
    settings->addWidget(m_save, 0, Qt::AlignLeft);
    column->addWidget(m_settings);

    QBoxLayout* manage = nullptr;
    m_manage = FormLook::section(QStringLiteral("Archive or delete"), manage);
    m_manage->setObjectName(QStringLiteral("coworker-manage"));
    m_archive->setObjectName(QStringLiteral("coworker-archive"));
    manage->addWidget(m_archive, 0, Qt::AlignLeft);
    // The button and its caption share the m_delete container, so hiding that one widget takes
    // both away for a coworker that cannot be deleted.
    auto* deleting = new QVBoxLayout(m_delete);
    deleting->setContentsMargins(0, 0, 0, 0);
    m_deleteButton->setObjectName(QStringLiteral("coworker-delete"));
    setTone(*m_deleteButton, Tone::failure);
    deleting->addWidget(m_deleteButton, 0, Qt::AlignLeft);
    deleting->addWidget(FormLook::caption(
        QStringLiteral("Its unfinished tasks fail and its routines are removed.")));
    manage->addWidget(m_delete);
    column->addWidget(m_manage);
    // Spare height collects below the last section instead of spreading the sections apart.
    column->addStretch(1);
    fillWith(this, scrolling(page));

    CoworkerEditor* editor = m_editor;
    // The activated signal comes from a person's choice and not from setCurrentIndex, so filling
    // the pickers in redraw does not write back into the form. The harness, model and reasoning
    // pickers rely on the same rule.
    connect(m_scope, &QComboBox::activated, editor, [this, editor] {
        editor->edit(
            [&](CoworkerForm& form) { form.projectId = m_scope->currentData().toString(); });
    });
    // For line edits textEdited plays that part: setText does not emit it, so redraw can set the
    // name and responsibility without blocking signals.
    connect(m_name, &QLineEdit::textEdited, editor, [editor](const QString& text) {
        editor->edit([&](CoworkerForm& form) { form.name = text; });
    });
    connect(m_responsibility, &QLineEdit::textEdited, editor, [editor](const QString& text) {
        editor->edit([&](CoworkerForm& form) { form.description = text; });
    });
    // QPlainTextEdit has no textEdited signal, and textChanged also fires for setPlainText. That
    // is why redraw blocks this field's signals before it writes the instructions.
    connect(m_instructions, &QPlainTextEdit::textChanged, editor, [this, editor] {
        editor->edit(
            [&](CoworkerForm& form) { form.instructions = m_instructions->toPlainText(); });
    });
    connect(m_harness, &QComboBox::activated, editor, [this, editor] {
        editor->edit(
            [&](CoworkerForm& form) { form.harness = m_harness->currentData().toString(); });
    });
    connect(m_model, &QComboBox::activated, editor, [this, editor] {
        editor->edit([&](CoworkerForm& form) { form.model = m_model->currentData().toString(); });
    });
    connect(m_thinking, &QComboBox::activated, editor, [this, editor] {
        editor->edit(
            [&](CoworkerForm& form) { form.thinking = m_thinking->currentData().toString(); });
    });
    connect(m_save, &QPushButton::clicked, editor, &CoworkerEditor::startSave);
    // Only the person's own click writes; loading sets the switch with its signals blocked.
    connect(m_notifications, &QCheckBox::clicked, editor,
            [editor](bool notify) { editor->startPerform(CoworkerAction::mute(!notify)); });
    // One button serves both directions, so the state is read at the moment of the click. A
    // coworker in state "archived" gives archive(false), which brings it back; any other state
    // gives archive(true).
    connect(m_archive, &QPushButton::clicked, editor, [editor] {
        const bool archived = editor->agent() && editor->agent()->text(QStringLiteral("state")) ==
                                                     QStringLiteral("archived");
        editor->startPerform(CoworkerAction::archive(!archived));
    });
    // The click does not delete anything. It asks for a preview, and once the editor holds one,
    // redraw opens the question through askDeletion.
    connect(m_deleteButton, &QPushButton::clicked, editor, &CoworkerEditor::startPrepareDelete);
    connect(editor, &CoworkerEditor::dismissed, this, [this] { closeSheet(this); });
    connect(discard, &QPushButton::clicked, editor, &CoworkerEditor::discardEdits);
    connect(access, &QPushButton::clicked, this, [this] {
        if (m_editor->agent())
            showPage(ServerPage(ServerPage::Kind::Access, m_editor->agent()->id()));
    });
    connect(routines, &QPushButton::clicked, this, [this] {
        if (!m_editor->agent())
            return;
        // The function may return no page, in which case nothing is presented.
        if (QWidget* page = m_editor->request().routines(*m_editor->agent()))
            presentWithDone(page, QStringLiteral("Routines"),
                            QStringLiteral("coworker-routines-done"), window());
    });
    connect(work, &QPushButton::clicked, this, [this] {
        if (m_editor->agent())
            showPage(ServerPage(ServerPage::Kind::Agent, m_editor->agent()->id()));
    });
    connect(editor, &CoworkerEditor::changed, this, &CoworkerEditorWidget::redraw);
    // The model picker is filled from the chat list, so a change there needs a redraw even when
    // the editor itself has not changed.
    connect(&editor->request().chatList, &ChatList::changed, this, &CoworkerEditorWidget::redraw);
    // Nothing is loaded yet, so this first pass hides the sections that need a coworker's record.
    redraw();
}

// Starts the load each time the application shows the widget, including the first time.
// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and do not cause a reload.
void CoworkerEditorWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_editor->reload();
}

// Opens a server page and reloads the coworker when the page calls back, since its settings may
// have been changed there. The callback can run after this widget and its editor are gone, so it
// holds a QPointer and tests it first.
void CoworkerEditorWidget::showPage(const ServerPage& page)
{
    const QPointer<CoworkerEditor> editor(m_editor);
    m_editor->request().showPage(page, this, [editor] {
        if (editor)
            editor->reload();
    });
}

// Brings every control in line with the editor's present state and may run at any time after
// construction. It keeps no record of what changed: fields that a person types into are compared
// first, the rest are simply set again. It also opens the deletion question once a preview is
// there.
void CoworkerEditorWidget::redraw()
{
    const CoworkerEditor& editor = *m_editor;
    const std::optional<Record>& agent = editor.agent();
    const CoworkerForm& form = editor.form();
    // Disabling the whole widget keeps a second click or an edit from arriving while a request
    // runs; a later redraw has to enable it again.
    setEnabled(!editor.activity().busy());
    m_title->setText(editor.title());
    m_problem->setText(editor.activity().problem());
    m_created->setVisible(editor.created().has_value());
    m_created->setText(QStringLiteral("✓ ") + editor.created().value_or(QString()) +
                       QStringLiteral(" was created"));

    m_about->setVisible(agent.has_value());
    if (agent) {
        const bool lead = editor.lead();
        const QString description = agent->text(QStringLiteral("description"));
        // The coworker's own description comes first, then the fixed text for a lead, then the
        // general one.
        m_description->setText(
            !description.isEmpty() ? description
            : lead                 ? leadDescription()
                   : QStringLiteral("A coworker you can message and hand work to."));
        // Empty parts are left out before joining. A role "Research" with handle "ada" gives the
        // parts "Research" and "@ada"; a lead shows its handle alone, and with no parts the label
        // is hidden.
        QStringList parts;
        const QString role = agent->text(QStringLiteral("role"));
        if (!lead && !role.isEmpty())
            parts.append(role);
        const QString handle = agent->text(QStringLiteral("handle"));
        if (!handle.isEmpty())
            parts.append(QStringLiteral("@") + handle);
        m_handle->setVisible(!parts.isEmpty());
        m_handle->setText(joined(parts));
        m_archived->setVisible(agent->text(QStringLiteral("state")) == QStringLiteral("archived"));
        m_sees->setText(editor.seeWords());
        const bool muted = agent->flag(QStringLiteral("muted"));
        {
            const QSignalBlocker blocked(m_notifications);
            m_notifications->setText(FormLook::asWritten(composed(
                QStringLiteral("Notifications from %1"), {agent->text(QStringLiteral("name"))})));
            m_notifications->setChecked(!muted);
        }
        m_muted->setText(muted
                             ? QStringLiteral("Muted: its tasks don’t notify you. They still run.")
                             : QStringLiteral("Needs you and results notify you."));
    }
    m_manage->setVisible(agent && agent->flag(QStringLiteral("canManage")));
    if (agent) {
        const bool archived = agent->text(QStringLiteral("state")) == QStringLiteral("archived");
        m_archive->setText(archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"));
        // Archiving is offered for any coworker the person can manage, deletion just for the kind
        // "specialist".
        m_delete->setVisible(agent->text(QStringLiteral("kind")) == QStringLiteral("specialist"));
        m_deleteButton->setText(QStringLiteral("Delete ") + agent->text(QStringLiteral("name")) +
                                QStringLiteral("…"));
    }
    // The preview stays set while the question is open, and redraw can run again in that time.
    // Looking for the box by name prevents a second one on top of it.
    if (editor.deletion() && !findChild<QMessageBox*>(QStringLiteral("coworker-deletion")))
        askDeletion();
    m_stale->setVisible(editor.stale());

    const bool creating = !editor.id().has_value();
    // With an id but no record yet, the settings stay hidden, so nobody edits a form before the
    // coworker it belongs to has arrived.
    m_settings->setVisible(editor.manager() && (creating || agent));
    m_settings->setTitle(creating ? QStringLiteral("Profile") : QStringLiteral("Settings"));
    m_scope->setVisible(creating);
    if (auto* fields = qobject_cast<QFormLayout*>(m_settings->layout()->itemAt(0)->layout())) {
        // Hiding the row takes its label along, which hiding the field alone would not do.
        fields->setRowVisible(m_scope, creating);
        // A lead's name is not offered for editing; until a record is loaded the row stays
        // visible.
        fields->setRowVisible(m_name, !agent || !editor.lead());
    }
    // Setting a text moves the cursor to the end, even if the text is the same. After a keystroke
    // the form already holds what the field shows, so the field is left alone and typing goes on
    // where it was.
    if (m_name->text() != form.name)
        m_name->setText(form.name);
    if (m_responsibility->text() != form.description)
        m_responsibility->setText(form.description);
    if (m_instructions->toPlainText() != form.instructions) {
        const QSignalBlocker blocked(m_instructions);
        m_instructions->setPlainText(form.instructions);
    }
    fillChoices();
    m_save->setText(creating ? QStringLiteral("Add coworker") : QStringLiteral("Save"));
    m_save->setEnabled(editor.canSave());
}

// Refills the pickers from the form and the lists it depends on. Each entry pairs a label with the
// value that goes into the form, and fill selects by that value.
void CoworkerEditorWidget::fillChoices()
{
    const CoworkerEditor& editor = *m_editor;
    const CoworkerForm& form = editor.form();
    // An empty project id stands for the personal scope, so a form without a project selects this
    // entry.
    QList<std::pair<QString, QString>> scopes{{QStringLiteral("Personal"), QString()}};
    for (const Record& project : editor.owned())
        scopes.append({project.text(QStringLiteral("name")), project.id()});
    fill(*m_scope, scopes, form.projectId);
    {
        const QSignalBlocker blocked(m_harness);
        m_harness->setCurrentIndex(m_harness->findData(form.harness));
    }
    QList<std::pair<QString, QString>> models;
    // The prompt is listed while no model is chosen and disappears with the first choice, so a
    // person cannot go back to having none.
    if (form.model.isEmpty())
        models.append({QStringLiteral("Choose a model"), QString()});
    for (const Record& model : editor.request().chatList.models())
        models.append({model.text(QStringLiteral("label"), model.id()), model.id()});
    fill(*m_model, models, form.model);
    QList<std::pair<QString, QString>> levels;
    for (const QString& level : editor.levels())
        levels.append({TeamWords::capitalised(level), level});
    fill(*m_thinking, levels, form.thinking);
}

// Asks how to delete, using the preview the editor holds, and returns while the question is still
// open. The answer reaches the editor through the box's signals: a delete button starts the
// removal, and closing the box in whatever way ends with closeDeletion.
void CoworkerEditorWidget::askDeletion()
{
    const Record preview = m_editor->deletion().value_or(Record());
    const QString name =
        m_editor->agent() ? m_editor->agent()->text(QStringLiteral("name")) : QString();
    QMessageBox* box = questionBox(
        QStringLiteral("coworker-deletion"), composed(QStringLiteral("Delete %1?"), {name}),
        CoworkerEditor::deletionWords(preview), this, QMessageBox::Warning);
    const QPointer<CoworkerEditor> editor(m_editor);
    // The box says which button before it finishes, so the preview's revision is still there.
    QHash<QAbstractButton*, std::optional<bool>> keeps;
    const auto deleting = [box, &keeps](const QString& text, const QString& name,
                                        std::optional<bool> keep) {
        QPushButton* button = box->addButton(text, QMessageBox::DestructiveRole);
        button->setObjectName(name);
        keeps.insert(button, keep);
    };
    // A missing count is taken as 0. With own at 3 the person chooses between keeping and deleting
    // those conversations; with 0 there is nothing to choose, so a single button is shown and its
    // nullopt leaves the editor's keepHomes as it was.
    const qint64 own =
        ActionKit::wholeNumber(preview.object(QStringLiteral("homes")), QStringLiteral("own"))
            .value_or(0);
    if (own > 0) {
        deleting(QStringLiteral("Delete, keep my conversations as plain chats"),
                 QStringLiteral("coworker-delete-keep"), true);
        deleting(QStringLiteral("Delete with my conversations and their files"),
                 QStringLiteral("coworker-delete-all"), false);
    } else {
        deleting(QStringLiteral("Delete agent"), QStringLiteral("coworker-delete-agent"),
                 std::nullopt);
    }
    // The table is copied into the handler here, so all delete buttons must be added before this
    // line. Cancel is added later and is not in the table, which is how the handler recognises it
    // and does nothing.
    connect(box, &QMessageBox::buttonClicked, editor, [editor, keeps](QAbstractButton* button) {
        if (!keeps.contains(button))
            return;
        // The condition tests whether a choice exists, not what it is: false still enters the
        // branch and is passed on. It must be set before startRemove, which takes no argument and
        // relies on the editor's stored value.
        if (const std::optional<bool> keep = keeps.value(button))
            editor->setKeepHomes(*keep);
        editor->startRemove();
    });
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("coworker-delete-cancel"));
    // Without this the preview would remain, and a later redraw would ask the same question again.
    connect(box, &QMessageBox::finished, editor, [editor] {
        if (editor)
            editor->closeDeletion();
    });
    box->open();
}
