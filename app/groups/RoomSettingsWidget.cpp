/*
 * Draws the settings form of a chat or thread and hands what the user does to a RoomSettings
 * object, which holds the values. The constructor creates the controls once through build();
 * redraw() then copies the current values into them, at the start and after each `changed` signal.
 * User input goes the other way, through signal connections that call methods of m_settings. The
 * first showEvent() starts the load, and the chat and notification sections stay hidden until it
 * has finished. Pausing and deleting ask for confirmation first. The navigation stack may be null,
 * so the code checks it before use.
 */
#include "app/groups/RoomSettingsWidget.h"

#include "app/groups/GroupConversation.h"
#include "app/groups/GroupConversationWidget.h"
#include "app/groups/RoomSettings.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/MultiLineField.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/ShowText.h"
#include "client/async/TaskSlot.h"
#include "client/documents/ServerPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The notification levels as the picker offers them: value, title.
const char* const levels[][2] = {{"all", "All"}, {"mentions", "Mentions"}, {"off", "Nothing"}};

// Shows the entry whose item data equals `value` without emitting signals. findData() answers -1
// when nothing matches, and max(0, -1) turns that into 0, so an unknown value shows the first
// entry instead of an empty picker.
void select(QComboBox& box, const QString& value)
{
    const QSignalBlocker blocked(&box);
    box.setCurrentIndex(std::max(0, box.findData(value)));
}

QLabel* footer(const QString& text)
{
    QLabel* label = FormLook::caption(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

RoomSettingsWidget::RoomSettingsWidget(GroupsRequest request, NavigationStack* stack,
                                       QWidget* parent)
    : QWidget(parent), m_settings(new RoomSettings(std::move(request), this)), m_stack(stack)
{
    setObjectName(QStringLiteral("room-settings"));
    m_form = new QWidget;
    QBoxLayout* rows = nullptr;
    fillWith(this, formPage(m_settings->activity(), m_form, rows, FormHeight::fitted));
    // The control pointers have no value until build() sets them, and redraw() dereferences them,
    // so build() has to run before both the connection to `changed` and the first redraw().
    build(static_cast<QVBoxLayout*>(rows));
    connect(m_settings, &RoomSettings::changed, this, &RoomSettingsWidget::redraw);
    connect(m_settings, &RoomSettings::dismissed, this, [this] {
        if (m_stack)
            m_stack->back();
    });
    redraw();
}

// Starts the load on the first show only. The flag is set before the load begins, so hiding the
// form and showing it again, as when another page covers it for a while, does not load a second
// time.
void RoomSettingsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    runDetached(m_settings->load(), QStringLiteral("room settings load"));
}

// Creates the sections from top to bottom and connects their signals. It sets no loaded values and
// leaves visibility to redraw(). `section` is reused: each FormLook::section() call points it at
// the row layout of the new group, so rows must be added before the next call.
void RoomSettingsWidget::build(QVBoxLayout* rows)
{
    m_loading = new QProgressBar;
    m_loading->setObjectName(QStringLiteral("room-loading"));
    // A range of 0 to 0 puts a QProgressBar in its indeterminate state, which fits a load with no
    // known length.
    m_loading->setRange(0, 0);
    m_loading->setMaximumHeight(4);
    m_loading->setTextVisible(false);
    rows->addWidget(m_loading);

    QBoxLayout* section = nullptr;
    m_chat = FormLook::section(QStringLiteral("Chat"), section);
    auto* fields = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("room-name"));
    connect(m_name, &QLineEdit::textEdited, m_settings, &RoomSettings::setName);
    fields->addRow(QStringLiteral("Name"), m_name);
    m_topic = new MultiLineField;
    m_topic->setObjectName(QStringLiteral("room-topic"));
    m_topic->setTabChangesFocus(true);
    // Caps the field at about four lines of text plus 12 pixels: a line spacing of 16 gives 16 * 4
    // + 12 = 76 pixels.
    m_topic->setMaximumHeight(m_topic->fontMetrics().lineSpacing() * 4 + 12);
    // QPlainTextEdit has no counterpart to QLineEdit's textEdited. textChanged can also fire for
    // text set by code, so setTopic() may receive a value that came from redraw().
    connect(m_topic, &QPlainTextEdit::textChanged, m_settings,
            [this] { m_settings->setTopic(m_topic->toPlainText()); });
    fields->addRow(QStringLiteral("Topic"), m_topic);
    section->addLayout(fields);
    m_save = new QPushButton(QStringLiteral("Save name and topic"));
    m_save->setObjectName(QStringLiteral("room-save"));
    connect(m_save, &QPushButton::clicked, m_settings, &RoomSettings::saveDetails);
    section->addWidget(m_save, 0, Qt::AlignLeft);
    m_renameCaption =
        footer(QStringLiteral("The chat's creator or the project owner can change these."));
    section->addWidget(m_renameCaption);
    rows->addWidget(m_chat);

    m_notifications = FormLook::section(QStringLiteral("Your notifications"), section);
    auto* notify = new QFormLayout;
    m_level = FormLook::picker();
    m_level->setObjectName(QStringLiteral("room-level"));
    for (const auto& level : levels)
        m_level->addItem(QString::fromLatin1(level[1]), QString::fromLatin1(level[0]));
    // `activated` fires only for a choice made by the user, so selecting an entry in redraw() does
    // not send a level back. The item data holds the value and the visible text only the title:
    // picking "Nothing" sends "off".
    connect(m_level, &QComboBox::activated, m_settings,
            [this](int index) { m_settings->chooseLevel(m_level->itemData(index).toString()); });
    notify->addRow(QStringLiteral("Notify me about"), m_level);
    section->addLayout(notify);
    m_follow = new QCheckBox(QStringLiteral("Follow this thread"));
    m_follow->setObjectName(QStringLiteral("room-follow"));
    // The click has already flipped the box, so redraw() first sets it back to the loaded value
    // and follow() then gets the wanted one. With a thread not followed, a click passes `on` as
    // true, redraw() unticks the box and follow(true) runs. `on` is a copy, so the redraw does not
    // alter it.
    connect(m_follow, &QCheckBox::clicked, m_settings, [this](bool on) {
        redraw();
        m_settings->follow(on);
    });
    section->addWidget(m_follow);
    rows->addWidget(m_notifications);

    m_agent = FormLook::section(QStringLiteral("Agent"), section);
    auto* agent = new QFormLayout;
    m_mode = FormLook::picker();
    m_mode->setObjectName(QStringLiteral("room-mode"));
    connect(m_mode, &QComboBox::activated, m_settings,
            [this](int index) { m_settings->chooseMode(m_mode->itemData(index).toString()); });
    agent->addRow(QStringLiteral("When the agent joins in"), m_mode);
    section->addLayout(agent);
    m_pause = new QCheckBox(QStringLiteral("Pause all agents"));
    m_pause->setObjectName(QStringLiteral("room-pause"));
    connect(m_pause, &QCheckBox::clicked, m_settings, [this](bool on) {
        // The switch shows the brake as loaded until the server has it.
        redraw();
        // Only pausing needs a confirmation; resuming is passed on at once.
        if (on)
            askPause();
        else
            m_settings->pause(false);
    });
    section->addWidget(m_pause);
    m_pauseFooter = footer(QString());
    section->addWidget(m_pauseFooter);
    rows->addWidget(m_agent);

    m_threads = FormLook::section(QStringLiteral("Threads"), section);
    // This inner layout holds nothing but thread rows. redrawThreads() relies on that when it
    // compares the item count with the number of threads and takes a widget from each item.
    m_threadRows = new QVBoxLayout;
    section->addLayout(m_threadRows);
    rows->addWidget(m_threads);

    m_delete = FormLook::section(QString(), section);
    m_confirm = new QLineEdit;
    m_confirm->setObjectName(QStringLiteral("room-delete-confirm"));
    connect(m_confirm, &QLineEdit::textEdited, m_settings, &RoomSettings::setConfirm);
    section->addWidget(m_confirm);
    m_deleteButton = new QPushButton;
    m_deleteButton->setObjectName(QStringLiteral("room-delete"));
    connect(m_deleteButton, &QPushButton::clicked, this, &RoomSettingsWidget::askDelete);
    section->addWidget(m_deleteButton, 0, Qt::AlignLeft);
    section->addWidget(footer(
        QStringLiteral("It goes for everyone. The project owner can restore it for 7 days.")));
    rows->addWidget(m_delete);

    QGroupBox* web = FormLook::section(QString(), section);
    auto* open = new QPushButton(QStringLiteral("Open on web"));
    open->setObjectName(QStringLiteral("room-open-web"));
    // The request is read at the time of the click, and openWeb may be empty, in which case the
    // button does nothing.
    connect(open, &QPushButton::clicked, this, [this] {
        const GroupsRequest& request = m_settings->request();
        if (request.openWeb)
            request.openWeb(ServerPage::group(request.project, request.room), this, [] {});
    });
    section->addWidget(open, 0, Qt::AlignLeft);
    rows->addWidget(web);
}

// Brings the whole form in line with m_settings. It can run at any time after build(), including
// before the load has finished and from inside a check box's click handler, so it must not trigger
// the handlers that change settings. That is why the pickers and check boxes are set with their
// signals blocked.
void RoomSettingsWidget::redraw()
{
    const RoomSettings& settings = *m_settings;
    const bool loaded = settings.loaded();
    const bool thread = settings.isThread();
    const Record& room = settings.room();
    if (m_stack)
        m_stack->setTitle(this, settings.title());
    // Disables the controls together while a request runs. The enabled states set further down
    // still apply inside the form, because a Qt child is usable only when its parent is enabled
    // too.
    m_form->setEnabled(!m_settings->activity().busy());
    // The bar shows only while there is neither an answer nor a problem, so a failed load does not
    // leave it running.
    m_loading->setVisible(!loaded && !m_settings->activity().problem());

    // The name and topic belong to chats, so a thread never shows this section. In a chat, someone
    // who may not rename still sees the values, but disabled, with the caption in place of the
    // save button.
    m_chat->setVisible(loaded && !thread);
    m_chat->setEnabled(settings.canRename());
    showText(*m_name, settings.name());
    showText(*m_topic, settings.topic());
    m_save->setVisible(settings.canRename());
    m_save->setEnabled(settings.detailsChanged());
    m_renameCaption->setVisible(!settings.canRename());

    m_notifications->setVisible(loaded);
    select(*m_level, settings.level());
    m_follow->setVisible(thread);
    {
        const QSignalBlocker blocked(m_follow);
        m_follow->setChecked(settings.prefs().flag(QStringLiteral("followed")));
    }

    m_agent->setVisible(settings.showsAgent());
    {
        // The entries are rebuilt on each redraw because the first one names the mode now in
        // effect. Clearing and refilling moves the current index, so signals stay blocked for the
        // whole block. The second blocker inside select() is harmless: QSignalBlocker restores the
        // state it found, which here is still blocked.
        const QSignalBlocker blocked(m_mode);
        m_mode->clear();
        const Record& agent = settings.agent();
        m_mode->addItem(QStringLiteral("Project default · ") +
                            RoomSettings::label(agent.text(QStringLiteral("effectiveMode"))),
                        QString());
        for (const RoomChange::Mode& mode : RoomChange::modes())
            m_mode->addItem(mode.title, mode.value);
        // A mode that matches none of the entries falls back to index 0 in select(), which is the
        // project default entry.
        select(*m_mode, agent.text(QStringLiteral("mode")));
        m_mode->setEnabled(agent.object(QStringLiteral("can")).flag(QStringLiteral("configure")));
    }
    {
        const QSignalBlocker blocked(m_pause);
        m_pause->setChecked(settings.paused());
    }
    m_pause->setEnabled(settings.pauseSwitchEnabled());
    m_pauseFooter->setText(
        settings.paused()
            ? QStringLiteral("Paused: nothing new starts until you resume.")
            : QStringLiteral("Pausing stops every agent here at its next step until someone "
                             "resumes."));

    // Threads are listed for a chat only, and an empty list hides the section with its heading.
    // The rows are updated either way, so they are current when the section appears.
    m_threads->setVisible(!thread && !settings.threads().isEmpty());
    redrawThreads();

    m_delete->setVisible(settings.canDelete());
    // Only a chat has the field for typing its title; a thread's deletion relies on the
    // confirmation box alone. For a chat titled "Design" the placeholder reads "Type Design to
    // delete it".
    m_confirm->setVisible(!thread);
    m_confirm->setPlaceholderText(QStringLiteral("Type ") + room.text(QStringLiteral("title")) +
                                  QStringLiteral(" to delete it"));
    showText(*m_confirm, settings.confirm());
    m_deleteButton->setText(thread ? QStringLiteral("Delete this thread")
                                   : QStringLiteral("Delete this chat"));
    m_deleteButton->setEnabled(settings.deleteEnabled());
}

// Rebuilds the thread rows only if the list differs from what is drawn. Each row carries its
// thread's fields in the "thread" property, and the rows are compared by position, so a new order
// counts as a change too. Two empty lists compare as equal and return early. Unchanged rows keep
// their widgets, which spares focus and pressed state during the frequent redraws.
void RoomSettingsWidget::redrawThreads()
{
    const QList<Record>& threads = m_settings->threads();
    if (m_threadRows->count() == threads.size()) {
        bool same = true;
        for (qsizetype index = 0; index < threads.size() && same; ++index)
            same = m_threadRows->itemAt(int(index))->widget()->property("thread") ==
                   QVariant(threads[index].fields());
        if (same)
            return;
    }
    FormLook::clear(m_threadRows);
    for (const Record& thread : threads) {
        QBoxLayout* lines = nullptr;
        QPushButton* row = RowLook::rowButton(QStringLiteral("thread-") + thread.id(), lines);
        // This is the value the next call compares against. Without it each row would look changed
        // and be rebuilt on every redraw.
        row->setProperty("thread", QVariant(thread.fields()));
        auto* root = new ClampedLabel(2);
        root->setText(thread.object(QStringLiteral("root"))
                          .text(QStringLiteral("body"), QStringLiteral("Thread")));
        lines->addWidget(root);
        lines->addWidget(RowLook::secondary(RoomSettings::threadCaption(thread)));
        // The handler runs long after this loop, when `thread` no longer refers to a valid
        // element, so it captures a copy of the id.
        const QString id = thread.id();
        connect(row, &QPushButton::clicked, this, [this, id] {
            if (!m_stack)
                return;
            auto* conversation =
                new GroupConversationWidget(m_settings->request().forRoom(id), m_stack, m_stack);
            m_stack->push(conversation, conversation->conversation().title());
        });
        m_threadRows->addWidget(row);
    }
}

// Asks before pausing. open() returns at once, so the answer arrives through the button's signal,
// which must be connected before the box opens. If the user cancels, nothing is sent, and the
// check box is already back at its loaded state because the click handler redrew it.
void RoomSettingsWidget::askPause()
{
    const Confirmation asked = confirmation(
        QStringLiteral("room-pause-confirm"), m_settings->pauseQuestion(),
        QStringLiteral("Each agent stops at its next step and nothing new starts until someone "
                       "resumes."),
        QStringLiteral("Pause agents"), QStringLiteral("room-pause-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_settings, [this] { m_settings->pause(true); });
    asked.box->open();
}

// Opens the last step before deletion, in the same way as askPause(). Only a click on the box's
// Delete button reaches RoomSettings::remove.
void RoomSettingsWidget::askDelete()
{
    const Confirmation asked =
        confirmation(QStringLiteral("room-delete-ask"), m_settings->deleteQuestion(), QString(),
                     QStringLiteral("Delete"), QStringLiteral("room-delete-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_settings, &RoomSettings::remove);
    asked.box->open();
}
