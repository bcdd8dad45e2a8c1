/*
 * Builds the screen of one group chat and keeps its widgets in step with a GroupConversation,
 * which holds the state and does the work. User input calls that object, and its signals come back
 * here: a changed feed rebuilds the head and the message rows, while busy and problem changes go
 * through the cheaper redrawState. Its requests for an edit, a confirmation, a save or a thread
 * open a dialog or push another screen. Show, hide and application state events are passed on, as
 * they decide whether the conversation counts as active. Dialogs are opened without blocking, so
 * their answers arrive later through connections.
 */
#include "app/groups/GroupConversationWidget.h"

#include "app/groups/GroupComposerWidget.h"
#include "app/groups/GroupConversation.h"
#include "app/groups/MessageRowWidget.h"
#include "app/groups/RoomSettings.h"
#include "app/groups/RoomSettingsWidget.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/PlainMessageBox.h"
#include "app/kit/Problem.h"
#include "app/kit/RowsInSight.h"
#include "app/kit/Symbol.h"
#include "client/documents/ServerPage.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The wait before redrawFeed looks again whether a popup is still open.
constexpr std::chrono::milliseconds popupRetry{300};

} // namespace

// The conversation is a child of this widget and goes with it, while the stack is only borrowed
// and may be null. The widgets are created before the signals are connected, because the slots use
// them without checking for null.
GroupConversationWidget::GroupConversationWidget(GroupsRequest request, NavigationStack* stack,
                                                 QWidget* parent)
    : QWidget(parent), m_conversation(new GroupConversation(std::move(request), this)),
      m_stack(stack)
{
    setObjectName(QStringLiteral("group-conversation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 6, 12, 6);
    m_problem = new Problem(this);
    m_problem->setObjectName(QStringLiteral("group-problem"));
    bar->addWidget(m_problem, 1);
    bar->addStretch(0);
    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("group-options"));
    m_options->setIcon(symbol(QStringLiteral("ellipsis.circle")));
    m_options->setText(QStringLiteral("Group options"));
    m_options->setToolTip(QStringLiteral("Group options"));
    m_options->setAccessibleName(QStringLiteral("Group options"));
    m_options->setAutoRaise(true);
    // A click opens the menu directly, as the button has no action of its own.
    m_options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_options);
    menu->setObjectName(QStringLiteral("group-options-menu"));
    // Filling the menu just before it shows makes its entries and check marks match the
    // conversation at that moment.
    connect(menu, &QMenu::aboutToShow, this, &GroupConversationWidget::fillOptions);
    m_options->setMenu(menu);
    bar->addWidget(m_options, 0, Qt::AlignTop);
    column->addLayout(bar);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("group-progress"));
    // An empty range makes the bar an endless busy indicator, since no share of the work done is
    // known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(4);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    // Created without a parent: the scroll area takes ownership in setWidget below.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("group-history"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 8, 16, 8);
    m_head = new QVBoxLayout;
    rows->addLayout(m_head);
    m_messages = new RowsInSight;
    rows->addWidget(m_messages);
    // Takes up the spare height, so that a short history stays at the top instead of spreading
    // out.
    rows->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The messages' own controls take the focus, and the area follows them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_composer = new GroupComposerWidget(*m_conversation, this);
    column->addWidget(m_composer);
    m_readOnly = FormLook::secondary(QStringLiteral("Read-only group"));
    m_readOnly->setObjectName(QStringLiteral("group-read-only"));
    m_readOnly->setContentsMargins(12, 8, 12, 10);
    column->addWidget(m_readOnly);

    GroupConversation* conversation = m_conversation;
    connect(conversation, &GroupConversation::feedChanged, this,
            &GroupConversationWidget::redrawFeed);
    connect(conversation, &GroupConversation::busyChanged, this,
            &GroupConversationWidget::redrawState);
    connect(conversation, &GroupConversation::problemChanged, this,
            &GroupConversationWidget::redrawState);
    connect(conversation, &GroupConversation::followChanged, this,
            &GroupConversationWidget::scrollToLatest);
    connect(conversation, &GroupConversation::threadOpened, this,
            &GroupConversationWidget::openThread);
    connect(conversation, &GroupConversation::editRequested, this, &GroupConversationWidget::edit);
    connect(conversation, &GroupConversation::confirmationRequested, this,
            &GroupConversationWidget::askConfirmation);
    connect(conversation, &GroupConversation::exportReady, this,
            &GroupConversationWidget::offerSave);
    // The signal reports changes only; the state at the start is read in showEvent.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &GroupConversationWidget::followWindow);
    // No signal has come yet, so the first drawing is made by hand: without a loaded room or a
    // problem it shows the progress bar.
    redrawFeed();
}

void GroupConversationWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_conversation->setShown(true);
    // The conversation starts with its window flag false. If the application was active before
    // this screen existed, no change signal would follow, so the state is read here.
    followWindow();
}

void GroupConversationWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_conversation->setShown(false);
}

void GroupConversationWidget::followWindow()
{
    m_conversation->setWindowActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
}

// Rebuilds everything that depends on the room or its messages. It reads the conversation afresh
// on each call, so a delayed call draws the newest state and loses nothing.
void GroupConversationWidget::redrawFeed()
{
    // A message's menu may be open over its row: the rows are replaced once it closes.
    if (QApplication::activePopupWidget()) {
        // Any popup of the application delays the redraw, not just a message's menu. With one open
        // for a second after the first try, the checks come at about 300, 600, 900 and 1200 ms,
        // and the last one redraws.
        QTimer::singleShot(popupRetry, this, &GroupConversationWidget::redrawFeed);
        return;
    }
    const GroupConversation& conversation = *m_conversation;
    // Read before the head and the rows change, because a new layout can move the bar or cut its
    // range.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    FormLook::clear(m_head);
    const QString topic = conversation.room().text(QStringLiteral("topic"));
    if (!topic.isEmpty()) {
        auto* label = FormLook::secondary(topic);
        label->setObjectName(QStringLiteral("group-topic"));
        m_head->addWidget(label);
    }
    if (conversation.feed().hasBefore()) {
        auto* earlier = new QPushButton(QStringLiteral("Earlier messages"));
        earlier->setObjectName(QStringLiteral("group-earlier"));
        connect(earlier, &QPushButton::clicked, m_conversation, &GroupConversation::loadEarlier);
        m_head->addWidget(earlier, 0, Qt::AlignHCenter);
    }
    const QList<Record> messages = conversation.feed().messages();
    // A row shows its message, and what the room lets the person do with it.
    qsizetype unchanged = 0;
    // Counts the leading messages equal to those already drawn. From A, B, C to A, B, C, D it
    // gives 3, so one row is new; with an earlier X in front it gives 0. A changed room also
    // leaves 0, because what a row offers depends on the room too. The form with four iterators
    // stops at the end of the shorter list.
    if (conversation.room() == m_rowsRoom)
        unchanged = std::mismatch(messages.cbegin(), messages.cend(), m_rowsMessages.cbegin(),
                                  m_rowsMessages.cend())
                        .first -
                    messages.cbegin();
    // Stored after the comparison, which needs the previous values, and before the next redraw,
    // which compares against these.
    m_rowsRoom = conversation.room();
    m_rowsMessages = messages;
    m_messages->setRows(
        int(messages.size()),
        [this, messages](int index) {
            // The lambda holds its own copy of the list, so an index stays valid even if the
            // conversation's feed changes before a row is made.
            return new MessageRowWidget(*m_conversation, messages[index]);
        },
        int(unchanged));
    // A reader who follows is taken to the newest message; otherwise the old offset is put back
    // once the event loop has run and the layout has settled.
    if (m_conversation->follow())
        scrollToLatest();
    else
        QTimer::singleShot(0, m_scroll,
                           [bar = QPointer<QScrollBar>(m_scroll->verticalScrollBar()), scrolled] {
                               // setValue limits the offset to the bar's new range, so a shorter
                               // history ends at its bottom.
                               if (bar)
                                   bar->setValue(scrolled);
                           });
    if (m_stack)
        m_stack->setTitle(this, conversation.title());
    // Loading the room can change whether posting is possible, and it ends the first wait, so the
    // state is redrawn as well.
    redrawState();
}

// Updates what depends on the busy flag, the problem and the room's permissions, leaving the
// message rows alone.
void GroupConversationWidget::redrawState()
{
    const GroupConversation& conversation = *m_conversation;
    m_problem->setText(conversation.problem());
    // An empty id means that the room's record has not arrived yet.
    const bool loaded = !conversation.room().id().isEmpty();
    // Before the first load the bar shows even without an action running. If that load fails, the
    // problem line takes its place.
    m_progress->setVisible(conversation.busy() || (!loaded && !conversation.problem()));
    m_options->setEnabled(!conversation.busy());
    m_composer->setVisible(conversation.canPost());
    // Needs a loaded room: until then a false canPost does not yet mean that the group is
    // read-only.
    m_readOnly->setVisible(!conversation.canPost() && loaded);
}

// Also runs when following is switched, so turning it on jumps to the end at once and turning it
// off returns here without moving.
void GroupConversationWidget::scrollToLatest()
{
    if (!m_conversation->follow() || !m_conversation->latest())
        return;
    // After the rows are laid out, so that the maximum counts them.
    QTimer::singleShot(0, m_scroll, [bar = QPointer<QScrollBar>(m_scroll->verticalScrollBar())] {
        if (bar)
            bar->setValue(bar->maximum());
    });
}

void GroupConversationWidget::fillOptions()
{
    QMenu* menu = m_options->menu();
    menu->clear();
    GroupConversation* conversation = m_conversation;
    // Adds one entry and gives it an object name by which it can be found apart from its visible
    // text.
    const auto item = [menu](const QString& text, const QString& name) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        return action;
    };
    connect(item(QStringLiteral("Threads and settings"), QStringLiteral("group-settings")),
            &QAction::triggered, this, &GroupConversationWidget::openSettings);
    connect(item(QStringLiteral("Open on web"), QStringLiteral("group-open-web")),
            &QAction::triggered, this, &GroupConversationWidget::openWeb);
    QAction* follow = item(QStringLiteral("Follow new messages"), QStringLiteral("group-follow"));
    follow->setCheckable(true);
    follow->setChecked(conversation->follow());
    // Connected after setChecked, as setting the check mark emits toggled and would call setFollow
    // while the menu is merely being filled.
    connect(follow, &QAction::toggled, conversation, &GroupConversation::setFollow);
    if (conversation->canMarkRead())
        connect(item(QStringLiteral("Mark as read"), QStringLiteral("group-mark-read")),
                &QAction::triggered, conversation, &GroupConversation::markAsRead);
    QMenu* levels = menu->addMenu(QStringLiteral("Notifications"));
    levels->setObjectName(QStringLiteral("group-notifications"));
    for (const QString& level :
         {QStringLiteral("all"), QStringLiteral("mentions"), QStringLiteral("off")}) {
        // Only the copy is capitalised: "mentions" is shown as "Mentions", while chooseLevel
        // receives the lower-case word.
        QString title = level;
        title[0] = title[0].toUpper();
        QAction* choice = levels->addAction(title);
        choice->setObjectName(QStringLiteral("group-level-") + level);
        choice->setCheckable(true);
        // The level is empty until loaded, and then no choice is checked.
        choice->setChecked(level == conversation->level());
        // The level is captured by value, because the list the loop runs over is gone by the time
        // an entry is chosen.
        connect(choice, &QAction::triggered, conversation,
                [conversation, level] { conversation->chooseLevel(level); });
    }
    connect(item(QStringLiteral("Refresh"), QStringLiteral("group-refresh")), &QAction::triggered,
            conversation, &GroupConversation::reload);
    // One entry serves both directions. It leads to askArchive, so the change waits for a
    // confirmation.
    if (conversation->canArchive())
        connect(item(conversation->archived() ? QStringLiteral("Unarchive group")
                                              : QStringLiteral("Archive group"),
                     QStringLiteral("group-archive")),
                &QAction::triggered, conversation, &GroupConversation::askArchive);
}

void GroupConversationWidget::openWeb()
{
    const GroupsRequest& request = m_conversation->request();
    // The callback is optional. Leaving before setPageOpen matters: with no page to close, nothing
    // would reset the flag.
    if (!request.openWeb)
        return;
    // Set before the page opens, so that a close reported at once still has the last word.
    m_conversation->setPageOpen(true);
    request.openWeb(ServerPage::group(request.project, request.room), this,
                    [conversation = QPointer<GroupConversation>(m_conversation)] {
                        // The page may outlive this screen, hence the guarded pointer.
                        if (conversation)
                            conversation->setPageOpen(false);
                    });
}

void GroupConversationWidget::openSettings()
{
    if (!m_stack)
        return;
    auto* settings = new RoomSettingsWidget(m_conversation->request(), m_stack, m_stack);
    m_stack->push(settings, settings->settings().title());
}

void GroupConversationWidget::openThread(const QString& id)
{
    if (!m_stack)
        return;
    // A thread is shown by this same class, with the request redirected to the thread's id. It
    // gets a conversation of its own, so its feed, draft and problem are separate from this one's.
    auto* thread =
        new GroupConversationWidget(m_conversation->request().forRoom(id), m_stack, m_stack);
    // The title known now may be the general one; redrawFeed sets it again on the stack when the
    // room arrives.
    m_stack->push(thread, thread->conversation().title());
}

void GroupConversationWidget::edit()
{
    // The signal carries no message, so the one being edited is looked up, and without one no
    // dialog opens.
    if (!m_conversation->editing())
        return;
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("group-edit"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Edit message"));
    dialog->setLabelText(QStringLiteral("Message"));
    dialog->setTextValue(m_conversation->correction());
    dialog->setOkButtonText(QStringLiteral("Save"));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    GroupConversation* conversation = m_conversation;
    connect(dialog, &QInputDialog::textValueSelected, conversation, &GroupConversation::saveEdit);
    connect(dialog, &QDialog::finished, conversation, &GroupConversation::endEdit);
    // open returns at once and does not start an event loop of its own, so messages keep arriving
    // behind the dialog. It deletes itself when closed.
    dialog->open();
}

void GroupConversationWidget::askConfirmation()
{
    if (!m_conversation->pending())
        return;
    const Confirmation asked =
        confirmation(QStringLiteral("group-confirm"), m_conversation->question(), QString(),
                     QStringLiteral("Confirm"), QStringLiteral("group-confirm-action"), this);
    GroupConversation* conversation = m_conversation;
    // The action is copied when the question is asked. A click therefore confirms what the text
    // described, even if the pending action has changed since. The check above makes the
    // dereference valid.
    connect(asked.action, &QPushButton::clicked, conversation,
            [conversation, action = *m_conversation->pending()] { conversation->confirm(action); });
    connect(asked.box, &QMessageBox::rejected, conversation, &GroupConversation::endConfirmation);
    asked.box->open();
}

// Lets the person choose where a downloaded attachment goes. The bytes travel inside the
// connection until then; cancelling selects no file, so nothing is written.
void GroupConversationWidget::offerSave(const QByteArray& bytes, const QString& name)
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Save attachment"));
    dialog->setObjectName(QStringLiteral("group-save"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(name);
    GroupConversation* conversation = m_conversation;
    connect(dialog, &QFileDialog::fileSelected, conversation,
            [conversation, bytes](const QString& path) {
                // QSaveFile writes to a temporary file and replaces the target on commit, so a
                // failed write leaves an existing file as it was.
                QSaveFile file(path);
                // The steps run in order and stop at the first failure. A short write counts as
                // one: 600 of 1000 bytes skips the commit and reports the error through the
                // conversation's problem path.
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                    !file.commit())
                    conversation->saveFailed(file.errorString());
            });
    dialog->open();
}
