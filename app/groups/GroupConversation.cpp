/*
 * Keeps one group room in step with the server and turns the person's actions into requests.
 * refresh reads the room and a page of messages and merges them into the feed, started by the
 * poll, by reload or after an action; perform runs one action at a time under the busy flag.
 * Public methods start these coroutines detached, so results and failures come back as signals.
 * The object can be destroyed while a coroutine waits, so a QPointer is checked before members are
 * used again, and values needed across the wait are copied first.
 */
#include "app/groups/GroupConversation.h"

#include "app/groups/GroupFileImport.h"
#include "app/groups/MessageRow.h"
#include "app/kit/ErrorText.h"
#include "client/actions/RoomChange.h"
#include "client/actions/RoomRequest.h"
#include "client/api/Downloads.h"
#include "client/api/Uploads.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Clock.h"
#include "client/text/TextRules.h"

#include <QPointer>
#include <chrono>

namespace {

// The pause between the end of one poll and the start of the next, so a slow answer delays the
// next request instead of overlapping it.
constexpr std::chrono::milliseconds pollInterval{5000};

QString invalidChat()
{
    return QStringLiteral("Invalid group chat.");
}

QString unavailable()
{
    return QStringLiteral("Group unavailable.");
}

QString notConfirmed()
{
    return QStringLiteral("Send was not confirmed.");
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// The room may be read again later: the screen empties and polling goes on.
bool goneStatus(const std::exception_ptr& error)
{
    try {
        // An exception_ptr can't be looked into directly, so the error is thrown again here to
        // reach its type and status.
        std::rethrow_exception(error);
    } catch (const VudiError& failure) {
        return failure.status() == 401 || failure.status() == 403 || failure.status() == 404;
    } catch (...) {
        return false;
    }
}

// Compares what the screen shows of a feed, so that a poll which brought nothing new emits no
// signal.
bool sameFeed(const GroupFeed& a, const GroupFeed& b)
{
    return a.messages() == b.messages() && a.hasBefore() == b.hasBefore() && a.read() == b.read();
}

} // namespace

GroupConversation::GroupConversation(GroupsRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request))
{}

QString GroupConversation::title() const
{
    return m_room.text(QStringLiteral("title"), QStringLiteral("Group chat"));
}

bool GroupConversation::canPost() const
{
    return m_room.object(QStringLiteral("can")).flag(QStringLiteral("post"));
}

std::optional<QString> GroupConversation::latest() const
{
    if (m_feed.messages().isEmpty())
        return std::nullopt;
    return m_feed.messages().last().id();
}

// True when the newest message has a seq beyond the read marker: seq 42 with read 40 gives true,
// with read 42 false. An empty feed or a message without a seq gives false.
bool GroupConversation::canMarkRead() const
{
    if (m_feed.messages().isEmpty())
        return false;
    const std::optional<qint64> seq = m_feed.messages().last().number(QStringLiteral("seq"));
    return seq && *seq > m_feed.read();
}

bool GroupConversation::canArchive() const
{
    return m_room.object(QStringLiteral("can")).flag(QStringLiteral("archive"));
}

bool GroupConversation::archived() const
{
    return !m_room.text(QStringLiteral("archivedAt")).isEmpty();
}

// Works out what the menu of one message may offer. Replying, threads and pinning follow the
// room's rights, while editing and removing depend only on who wrote the message.
GroupConversation::MessageActions GroupConversation::actions(const Record& message) const
{
    const Record can = m_room.object(QStringLiteral("can"));
    const bool post = can.flag(QStringLiteral("post"));
    // Both the kind and the id must match, so a sender of another kind that has the same id does
    // not count as the person's own.
    const bool own = message.text(QStringLiteral("senderKind")) == QLatin1String("person") &&
                     message.text(QStringLiteral("senderId")) == account();
    MessageActions actions;
    actions.reply = post;
    // A thread can't start inside a thread, nor on a message that already has one.
    actions.startThread = post && m_room.text(QStringLiteral("kind")) != QLatin1String("thread") &&
                          message.object(QStringLiteral("thread")).id().isEmpty();
    actions.pin = can.flag(QStringLiteral("pin"));
    actions.pinned = message.flag(QStringLiteral("pinned"));
    actions.edit = own;
    actions.remove = own;
    actions.share = !message.text(QStringLiteral("body")).isEmpty();
    return actions;
}

void GroupConversation::setShown(bool shown)
{
    m_shown = shown;
    updateActive();
}

void GroupConversation::setWindowActive(bool active)
{
    m_windowActive = active;
    updateActive();
}

void GroupConversation::setPageOpen(bool open)
{
    m_pageOpen = open;
    updateActive();
}

void GroupConversation::setFollow(bool follow)
{
    if (follow == m_follow)
        return;
    m_follow = follow;
    Q_EMIT followChanged();
}

// Polling runs only while the conversation is shown, its window is active and no page is open over
// it. Acting only when the combined value flips means that repeated calls with the same state
// don't restart the poll, and with it an extra request.
void GroupConversation::updateActive()
{
    const bool active = m_shown && m_windowActive && !m_pageOpen;
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        m_poll.cancel();
        return;
    }
    m_poll.start([this](Cancellation cancellation) { return poll(std::move(cancellation)); });
}

QCoro::Task<void> GroupConversation::poll(Cancellation cancellation)
{
    QPointer<GroupConversation> self(this);
    Clock& clock = *m_request.clock;
    while (self && !cancellation.isCancelled()) {
        // A running action skips this round's read; actions such as sending refresh by themselves
        // when they finish.
        if (!m_busy)
            co_await refresh(false, cancellation);
        if (!self || cancellation.isCancelled())
            co_return;
        co_await clock.sleep(pollInterval, cancellation);
    }
}

// Reads the room, then a page of messages, then the notification level if it is not known yet.
// Without `older` it asks for the newest page, otherwise for the page before the oldest loaded
// message.
QCoro::Task<void> GroupConversation::refresh(bool older, Cancellation cancellation)
{
    if (!TextRules::isUuid(m_request.room)) {
        setProblem(invalidChat());
        co_return;
    }
    QPointer<GroupConversation> self(this);
    // Taking a new number makes every earlier refresh out of date. If a poll holds 7 and
    // loadEarlier then takes 8, the poll's answer fails current() and is dropped without touching
    // the feed.
    const quint64 token = ++m_refreshID;
    // The shared pointer is copied so the API object lives through the waits below even if this
    // conversation is destroyed.
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString id = m_request.room;
    const auto current = [&] {
        // self comes first because m_refreshID can be read only while the object exists.
        return self && m_refreshID == token && !cancellation.isCancelled();
    };
    try {
        const Change roomRequest = RoomRequest::room(id);
        const Record answer = co_await roomRequest.send(*api, cancellation);
        if (!self)
            co_return;
        const Record room = answer.object(key("room"));
        // An answer for another room or project is treated as a failure and never merged.
        if (room.id() != id || room.text(key("projectId")) != m_request.project)
            throw VudiError(unavailable());

        std::optional<qint64> before;
        if (older) {
            const QList<Record>& loaded = m_feed.messages();
            const std::optional<qint64> oldest =
                loaded.isEmpty() ? std::nullopt : loaded.first().number(key("seq"));
            // With an oldest loaded seq of 120 the request asks for messages before 120. With
            // nothing loaded, or no seq on that message, it uses 1.
            before = oldest.value_or(1);
        }
        const Change pageRequest = RoomRequest::messages(id, before);
        const QByteArray page = co_await pageRequest.fetch(*api, cancellation);
        if (!current())
            co_return;
        merge(room, page, older);

        // The level is read while it is still empty, so later polls normally save this request;
        // chooseLevel updates it from its own answer.
        if (m_level.isEmpty()) {
            const Change prefsRequest = RoomRequest::prefs(id);
            const Record prefs = co_await prefsRequest.send(*api, cancellation);
            if (!current())
                co_return;
            m_level = prefs.object(key("prefs")).text(key("level"));
            Q_EMIT levelChanged();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A failure of a refresh that was replaced or cancelled is dropped, so it can't put up a
        // message over newer state.
        if (!current())
            co_return;
        setProblem(errorText(error));
        if (goneStatus(error)) {
            // Empties the screen when access is refused or the room is not found. This also
            // forgets the remembered page bytes, so the next successful poll parses its page and
            // fills the feed again.
            setFeed(Record(), GroupFeed());
            if (m_request.report)
                m_request.report(error);
        }
    }
}

void GroupConversation::merge(Record room, const QByteArray& page, bool older)
{
    // The poll mostly brings the newest page as it was: the same bytes merge to the same feed,
    // so they are not parsed again.
    if (older || page != m_newestPage) {
        // The page is merged into a copy, so setFeed can compare the result with the current feed
        // before replacing it.
        GroupFeed merged = m_feed;
        merged.receive(Record::fromAnswer(page), m_request.room, older);
        // Only a newest page is remembered for the comparison above. After an earlier page the
        // bytes are empty, so the next poll parses its page in full.
        setFeed(std::move(room), std::move(merged), older ? QByteArray() : page);
        return;
    }
    // The messages are unchanged here, but the room's title, rights or mode may not be.
    if (room == m_room)
        return;
    m_room = std::move(room);
    Q_EMIT feedChanged();
}

void GroupConversation::setFeed(Record room, GroupFeed feed, QByteArray newestPage)
{
    // The bytes are stored even when the feed turns out equal, so the next identical page is not
    // parsed again.
    m_newestPage = std::move(newestPage);
    if (room == m_room && sameFeed(feed, m_feed))
        return;
    m_room = std::move(room);
    m_feed = std::move(feed);
    Q_EMIT feedChanged();
}

// Runs one action with the busy flag set. A second action that arrives meanwhile is dropped, not
// queued. The work is held as a parameter of this coroutine, which keeps the lambda's captures
// alive while the lambda itself is suspended.
QCoro::Task<void> GroupConversation::perform(Work work)
{
    if (m_busy)
        co_return;
    QPointer<GroupConversation> self(this);
    setBusy(true);
    // Makes a refresh already on its way out of date, so an answer read before the action can't
    // overwrite what the action changes.
    ++m_refreshID;
    setProblem(std::nullopt);
    try {
        co_await work();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return;
        setProblem(errorText(error));
        if (m_request.report)
            m_request.report(error);
    }
    if (self)
        setBusy(false);
}

void GroupConversation::reload()
{
    runDetached(refresh(false), QStringLiteral("group refresh"));
}

void GroupConversation::loadEarlier()
{
    setFollow(false);
    runDetached(refresh(true), QStringLiteral("group earlier messages"));
}

void GroupConversation::markAsRead()
{
    runDetached(marking(), QStringLiteral("group read marker"));
}

QCoro::Task<void> GroupConversation::marking()
{
    if (!canMarkRead())
        co_return;
    // canMarkRead has just established that there is a last message with a seq, which this line
    // relies on. The value is fixed now, so messages that arrive during the request are not marked
    // as read.
    const qint64 seq = *m_feed.messages().last().number(key("seq"));
    const QString id = m_request.room;
    Work work = [this, seq, id]() -> QCoro::Task<void> {
        QPointer<GroupConversation> self(this);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        const Change change = RoomRequest::read(id, seq);
        co_await change.send(*api);
        if (self)
            co_await refresh(false);
    };
    co_await perform(std::move(work));
}

// The message is taken from the draft at this moment, but the draft is cleared only once the
// server's answer confirms it, so a failed send keeps the text.
void GroupConversation::send()
{
    if (!m_draft.sendable())
        return;
    runDetached(submit(m_draft.message(), After::sent), QStringLiteral("group send"));
}

void GroupConversation::pin(const Record& message)
{
    runDetached(submitting(GroupAction::pin(message)), QStringLiteral("group pin"));
}

void GroupConversation::chooseLevel(const QString& level)
{
    runDetached(submit(GroupAction::notifications(level), After::level),
                QStringLiteral("group notifications"));
}

// For actions whose answer needs no handling beyond the refresh that follows.
QCoro::Task<void> GroupConversation::submitting(GroupAction action)
{
    return submit(std::move(action), After::nothing);
}

QCoro::Task<void> GroupConversation::submit(GroupAction action, After after)
{
    Work work = [this, action = std::move(action), after]() -> QCoro::Task<void> {
        QPointer<GroupConversation> self(this);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        const QString id = m_request.room;
        // The change is built when the work starts, from the room and account as they are then.
        const Change change = action.change(m_room, account());
        const Record answer = co_await change.send(*api);
        if (!self)
            co_return;
        switch (after) {
        case After::level:
            m_level = answer.object(key("prefs")).text(key("level"));
            Q_EMIT levelChanged();
            break;
        case After::sent:
            // The answer must carry a message for this room. Otherwise the throw skips the
            // clearing below, and perform shows the problem with the draft still in place.
            if (answer.object(key("message")).text(key("roomId")) != id)
                throw VudiError(notConfirmed());
            m_draft.clear();
            Q_EMIT draftChanged();
            setFollow(true);
            break;
        case After::nothing:
            break;
        }
        // refresh catches its own errors, so a failed read here is shown as a problem but does not
        // count as a failure of the action that just succeeded.
        co_await refresh(false);
    };
    co_await perform(std::move(work));
}

void GroupConversation::startThread(const Record& message)
{
    runDetached(threading(message), QStringLiteral("group thread"));
}

// Asks the server for a thread on the message and announces the new room's id. The feed here is
// not refreshed; the next poll brings any change to it.
QCoro::Task<void> GroupConversation::threading(Record message)
{
    Work work = [this, message = std::move(message)]() -> QCoro::Task<void> {
        QPointer<GroupConversation> self(this);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        const Record agent;
        const Change change = RoomChange::thread(message).change(m_room, agent);
        const Record answer = co_await change.send(*api);
        if (self)
            Q_EMIT threadOpened(answer.object(key("room")).id());
    };
    co_await perform(std::move(work));
}

void GroupConversation::attach(const QString& path)
{
    runDetached(attaching(path), QStringLiteral("group attachment"));
}

// Reads the file, uploads it and puts the result in the draft; the file goes out with the next
// send. If either step fails, the draft stays as it was.
QCoro::Task<void> GroupConversation::attaching(QString path)
{
    Work work = [this, path = std::move(path)]() -> QCoro::Task<void> {
        QPointer<GroupConversation> self(this);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        const QString id = m_request.room;
        DraftFile file = co_await GroupFileImport::originalAsync(path);
        Record staged = co_await stage(*api, std::move(file), id);
        if (!self)
            co_return;
        m_draft.setStaged(std::move(staged));
        Q_EMIT draftChanged();
    };
    co_await perform(std::move(work));
}

void GroupConversation::save(const Record& file)
{
    runDetached(saving(file), QStringLiteral("group attachment download"));
}

// Downloads the file and hands over the bytes with a suggested name through exportReady. Nothing
// is written to disk here; saveFailed takes the message if writing fails later.
QCoro::Task<void> GroupConversation::saving(Record file)
{
    Work work = [this, file = std::move(file)]() -> QCoro::Task<void> {
        QPointer<GroupConversation> self(this);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        const QString id = m_request.room;
        const QByteArray bytes = co_await downloadGroupFile(*api, file, id);
        if (self)
            Q_EMIT exportReady(bytes, MessageRow::saveName(file));
    };
    co_await perform(std::move(work));
}

void GroupConversation::openThread(const QString& id)
{
    Q_EMIT threadOpened(id);
}

void GroupConversation::saveFailed(const QString& message)
{
    setProblem(message);
}

void GroupConversation::setText(const QString& text)
{
    // Ends the round trip with the composer, whose field reports a change again when a redraw sets
    // its text.
    if (text == m_draft.text())
        return;
    m_draft.setText(text);
    Q_EMIT draftChanged();
}

void GroupConversation::setReply(std::optional<Record> reply)
{
    m_draft.setReply(std::move(reply));
    Q_EMIT draftChanged();
}

void GroupConversation::removeStaged()
{
    m_draft.setStaged(std::nullopt);
    Q_EMIT draftChanged();
}

void GroupConversation::startEdit(const Record& message)
{
    // Both values are set before the signal, so a slot that opens the editor can read them at
    // once.
    m_correction = message.text(QStringLiteral("body"));
    m_editing = message;
    Q_EMIT editRequested();
}

void GroupConversation::saveEdit(const QString& text)
{
    if (!m_editing)
        return;
    // The message is copied out first because endEdit clears m_editing. Editing ends before the
    // request is sent, so a second call finds nothing to save.
    const Record message = *m_editing;
    endEdit();
    runDetached(submitting(GroupAction::edit(message, text)), QStringLiteral("group edit"));
}

void GroupConversation::endEdit()
{
    m_editing.reset();
    m_correction.clear();
}

// Sends nothing yet. The action and its question wait until confirm runs the action or
// endConfirmation drops both.
void GroupConversation::askDelete(const Record& message)
{
    m_question = QStringLiteral("Delete this group message for everyone?");
    m_confirm = GroupAction::remove(message);
    Q_EMIT confirmationRequested();
}

void GroupConversation::askArchive()
{
    // Only the wording depends on the current state; the same archive action is prepared in both
    // cases.
    m_question =
        (archived() ? QStringLiteral("Unarchive group") : QStringLiteral("Archive group")) +
        QStringLiteral(" for all project members?");
    m_confirm = GroupAction::archive();
    Q_EMIT confirmationRequested();
}

void GroupConversation::confirm(const GroupAction& action)
{
    endConfirmation();
    runDetached(submitting(action), QStringLiteral("group confirmed action"));
}

void GroupConversation::endConfirmation()
{
    m_confirm.reset();
    m_question.clear();
}

// An empty optional clears the problem, as perform does before each action. An equal message emits
// nothing, so a poll that keeps failing the same way does not announce it every time.
void GroupConversation::setProblem(std::optional<QString> problem)
{
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void GroupConversation::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

// Asks the callback on each call instead of storing the id; without a callback the id is empty.
QString GroupConversation::account() const
{
    return m_request.account ? m_request.account().id() : QString();
}
