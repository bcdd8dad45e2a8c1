/*
 * Holds the state behind the settings screen of a room and sends its changes. load() fetches the
 * records one after another and emits changed() after each, so the screen fills in step by step;
 * the getters derive titles, switches and permissions from those records. The form's actions go
 * through start() to change(), which runs them inside m_activity, then the follow-up, then
 * normally a fresh load(). Name, topic and confirmation are edit fields kept apart from the loaded
 * room.
 */
#include "app/groups/RoomSettings.h"

#include "app/kit/ErrorText.h"
#include "client/actions/GroupAction.h"
#include "client/actions/RoomRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QString unavailable()
{
    return QStringLiteral("Group unavailable.");
}

} // namespace

RoomSettings::RoomSettings(GroupsRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_activity(this)
{
    // Busy state and problems are passed on as changed(), so a view has one signal to follow.
    connect(&m_activity, &ScreenActivity::busyChanged, this, &RoomSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &RoomSettings::changed);
}

void RoomSettings::setName(const QString& name)
{
    // Without this check, a view that writes the field back on changed() would set off the signal
    // again.
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void RoomSettings::setTopic(const QString& topic)
{
    if (topic == m_topic)
        return;
    m_topic = topic;
    Q_EMIT changed();
}

void RoomSettings::setConfirm(const QString& confirm)
{
    if (confirm == m_confirm)
        return;
    m_confirm = confirm;
    Q_EMIT changed();
}

bool RoomSettings::isThread() const
{
    return m_room.text(QStringLiteral("kind")) == QLatin1String("thread");
}

QString RoomSettings::title() const
{
    return isThread() ? QStringLiteral("Thread settings") : QStringLiteral("Chat settings");
}

bool RoomSettings::canRename() const
{
    return m_room.object(QStringLiteral("can")).flag(QStringLiteral("rename"));
}

// Compares the edit fields with the loaded room, so typing a change and undoing it counts as no
// change.
bool RoomSettings::detailsChanged() const
{
    return m_name != m_room.text(QStringLiteral("title")) ||
           m_topic != m_room.text(QStringLiteral("topic"));
}

QString RoomSettings::level() const
{
    return m_prefs.text(QStringLiteral("level"), QStringLiteral("all"));
}

bool RoomSettings::showsAgent() const
{
    // The agent's record must have arrived as well: load() fetches it after the status, so this
    // stays false in between.
    return m_status.flag(QStringLiteral("work")) && !isThread() && !m_agent.isEmpty();
}

bool RoomSettings::paused() const
{
    return !m_room.text(QStringLiteral("pausedAt")).isEmpty();
}

bool RoomSettings::pauseSwitchEnabled() const
{
    // Anyone may switch the pause on here; just switching it off needs the room's "brakeOff"
    // permission.
    return !paused() || m_room.object(QStringLiteral("can")).flag(QStringLiteral("brakeOff"));
}

bool RoomSettings::canDelete() const
{
    return m_room.object(QStringLiteral("can")).flag(QStringLiteral("delete"));
}

bool RoomSettings::deleteEnabled() const
{
    // A thread needs no confirmation. For a chat titled "ops", typing " ops " is accepted, while
    // "Ops" is not, since case counts.
    return isThread() ||
           TextRules::trimmedSpacesAndTabs(m_confirm) == m_room.text(QStringLiteral("title"));
}

QString RoomSettings::pauseQuestion() const
{
    return QStringLiteral("Pause every agent in #") + m_room.text(QStringLiteral("title")) +
           QStringLiteral("?");
}

QString RoomSettings::deleteQuestion() const
{
    if (isThread())
        return QStringLiteral("Delete this thread?");
    return QStringLiteral("Delete #") + m_room.text(QStringLiteral("title")) + QStringLiteral("?");
}

QString RoomSettings::label(const QString& mode)
{
    for (const RoomChange::Mode& known : RoomChange::modes())
        if (known.value == mode)
            return known.title;
    return QStringLiteral("Off");
}

QString RoomSettings::threadCaption(const Record& thread)
{
    QString caption = QString::number(thread.number(QStringLiteral("replyCount")).value_or(0)) +
                      QStringLiteral(" replies");
    const qint64 unread = thread.number(QStringLiteral("unread")).value_or(0);
    // A count of zero or a missing one adds nothing: 5 replies with none unread reads "5 replies".
    if (unread >= 1)
        caption += QStringLiteral(" · ") + QString::number(unread) + QStringLiteral(" unread");
    return caption;
}

QCoro::Task<void> RoomSettings::load()
{
    QPointer<RoomSettings> self(this);
    // Each call takes the next number. If load 1 is waiting when load 2 starts, m_loads becomes 2,
    // and load 1 stops at its next check without writing.
    const int number = ++m_loads;
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString id = m_request.room;
    // self is tested first because m_loads belongs to this object, which may be destroyed during a
    // wait. Every co_await below is followed by this check before a member is touched.
    const auto newest = [&] {
        return self && m_loads == number;
    };
    try {
        const Change roomRequest = RoomRequest::room(id);
        const Record answer = co_await roomRequest.send(*api);
        if (!newest())
            co_return;
        const Record room = answer.object(key("room"));
        // An answer without a room has an empty id and fails here too. The throw lands in the
        // catch below and is shown as a problem.
        if (room.id() != id || room.text(key("projectId")) != m_request.project)
            throw VudiError(unavailable());
        m_room = room;
        // The edit fields restart from the loaded room, so detailsChanged() is false right after
        // this step.
        m_name = room.text(key("title"));
        m_topic = room.text(key("topic"));
        Q_EMIT changed();

        const Change prefsRequest = RoomRequest::prefs(id);
        const Record prefs = co_await prefsRequest.send(*api);
        if (!newest())
            co_return;
        m_prefs = prefs.object(key("prefs"));
        Q_EMIT changed();

        const Change statusRequest = RoomRequest::status();
        const Record status = co_await statusRequest.send(*api);
        if (!newest())
            co_return;
        m_status = status;
        Q_EMIT changed();

        // Uses the status and the room's kind, which is why both are loaded earlier. A thread gets
        // neither an agent nor a list of threads.
        if (m_status.flag(key("work")) && !isThread()) {
            const Change agentRequest = RoomRequest::agent(id);
            const Record agent = co_await agentRequest.send(*api);
            if (!newest())
                co_return;
            m_agent = agent;
            Q_EMIT changed();
        }
        if (!isThread()) {
            const Change threadsRequest = RoomRequest::threads(id);
            const Record threads = co_await threadsRequest.send(*api);
            if (!newest())
                co_return;
            m_threads = threads.records(key("threads"));
            Q_EMIT changed();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A failure of a load that has been overtaken is dropped, so it cannot put an old error
        // over the newer load's result.
        if (newest())
            m_activity.setProblem(errorText(error));
    }
}

// Runs up to three steps in order: the change's request, the follow-up, the reload. An exception
// from the request skips the other two, so a failed delete does not close the screen.
QCoro::Task<void> RoomSettings::change(std::optional<RoomChange> change, FollowUp followUp,
                                       After after)
{
    QPointer<RoomSettings> self(this);
    ScreenActivity::Work work = [this, self, change, followUp, after]() -> QCoro::Task<void> {
        const std::shared_ptr<VudiAPI> api = m_request.api;
        if (change) {
            // Built when the work runs, from the room and agent as loaded at that moment.
            const Change request = change->change(m_room, m_agent);
            co_await request.send(*api);
        }
        // Sending may outlast this object, and so may the follow-up; self is checked again after
        // each before going on.
        if (self && followUp)
            co_await followUp();
        if (self && after == After::reload)
            co_await load();
    };
    const std::optional<QString> success;
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, std::move(work));
}

void RoomSettings::start(std::optional<RoomChange> change, FollowUp followUp, After after)
{
    // this-> is needed because the parameter named change hides the method.
    runDetached(this->change(std::move(change), std::move(followUp), after),
                QStringLiteral("room settings"));
}

void RoomSettings::saveDetails()
{
    const QString title = m_room.text(QStringLiteral("title"));
    const QString topic = m_room.text(QStringLiteral("topic"));
    // Sends just what differs: with the title edited from "Ops" to "Ops team" and the topic
    // untouched, the topic is passed as nullopt.
    start(RoomChange::details(m_name != title ? std::optional(m_name) : std::nullopt,
                              m_topic != topic ? std::optional(m_topic) : std::nullopt));
}

void RoomSettings::chooseLevel(const QString& level)
{
    // The level is a GroupAction that needs the account's id, not a RoomChange, so it travels as
    // the follow-up of an empty change. Capturing this holds because change() checks the object
    // just before the call, and no member is used after the wait.
    FollowUp send = [this, level]() -> QCoro::Task<void> {
        const std::shared_ptr<VudiAPI> api = m_request.api;
        const QString account = m_request.account ? m_request.account().id() : QString();
        const Change request = GroupAction::notifications(level).change(m_room, account);
        co_await request.send(*api);
    };
    start(std::nullopt, std::move(send));
}

void RoomSettings::follow(bool on)
{
    start(RoomChange::follow(on));
}

void RoomSettings::chooseMode(const QString& mode)
{
    // An empty string from the form becomes nullopt, keeping "use the default" distinct from a
    // named mode.
    start(RoomChange::mode(mode.isEmpty() ? std::nullopt : std::optional(mode)));
}

void RoomSettings::pause(bool on)
{
    start(RoomChange::pause(on));
}

void RoomSettings::remove()
{
    QPointer<RoomSettings> self(this);
    FollowUp dismiss = [self]() -> QCoro::Task<void> {
        if (self)
            Q_EMIT self->dismissed();
        // Makes the lambda a coroutine; without it the body would return no Task.
        co_return;
    };
    // Nothing is reloaded, because a load of the deleted room would end in an error.
    start(RoomChange::remove(m_confirm), std::move(dismiss), After::nothing);
}
