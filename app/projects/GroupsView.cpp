/*
 * Lists a project's group chats, open or archived, and creates new ones. Loads are numbered so
 * that only the latest may change the list, while a creation runs through the activity. A
 * successful creation clears the draft, reloads the list and then emits opened with the new room's
 * id. Load failures and creation failures share the activity's problem.
 */
#include "app/projects/GroupsView.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "client/actions/ActionKit.h"
#include "client/actions/ProjectRequest.h"
#include "client/actions/RoomRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>
#include <QUuid>

namespace {

// Identifies one creation request; it changes with the draft, so sending the same title and topic
// again carries the same key.
QString freshKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString enabledKey()
{
    return QStringLiteral("enabled");
}

QString roomsKey()
{
    return QStringLiteral("rooms");
}

QString createdRoomId(const Record& answer)
{
    return answer.object(QStringLiteral("room")).text(QStringLiteral("id"));
}

VudiError unverified()
{
    return VudiError(QStringLiteral("Creation could not be verified."));
}

VudiError unavailable()
{
    return VudiError(QStringLiteral("Group chats aren’t enabled for this account."));
}

} // namespace

// Nothing is fetched here: the list stays empty until reload() is called or something else starts
// a load.
GroupsView::GroupsView(ProjectsRequest request, Record project, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_project(std::move(project)),
      m_key(freshKey())
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &GroupsView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &GroupsView::changed);
}

QString GroupsView::unreadText(const Record& room)
{
    // An unread count of 3 gives "3 unread"; a missing, zero or negative one gives an empty text.
    const std::optional<qint64> unread = ActionKit::wholeNumber(room, QStringLiteral("unread"));
    if (!unread || *unread < 1)
        return {};
    return QString::number(*unread) + QStringLiteral(" unread");
}

void GroupsView::setArchived(bool archived)
{
    if (archived == m_archived)
        return;
    // The flag has to be set before reload(), since load() copies it as it starts.
    m_archived = archived;
    Q_EMIT changed();
    reload();
}

void GroupsView::setTitle(QString title)
{
    if (title == m_title)
        return;
    m_title = std::move(title);
    // A different title is a different request and needs its own key. The early return above
    // matters too: setting the same text again must keep the key.
    m_key = freshKey();
    Q_EMIT changed();
}

void GroupsView::setTopic(QString topic)
{
    if (topic == m_topic)
        return;
    m_topic = std::move(topic);
    m_key = freshKey();
    Q_EMIT changed();
}

bool GroupsView::canCreate() const
{
    // A title of spaces alone doesn't count, and an empty topic is allowed. create() doesn't ask
    // this itself, so callers check first.
    return !m_title.trimmed().isEmpty();
}

QString GroupsView::question() const
{
    return composed(QStringLiteral("Create “%1” for members of %2?"), {m_title, name()});
}

void GroupsView::reload()
{
    runDetached(load(), QStringLiteral("loading a project's group chats"));
}

void GroupsView::startCreate()
{
    runDetached(create(), QStringLiteral("creating a group chat"));
}

void GroupsView::setRooms(QList<Record> rooms, std::optional<QString> problem)
{
    // The rooms are stored before the problem is set, because that may already emit changed and
    // listeners should then see the new list. The explicit signal covers new rooms with an
    // unchanged problem.
    m_rooms = std::move(rooms);
    m_activity.setProblem(std::move(problem));
    Q_EMIT changed();
}

QCoro::Task<void> GroupsView::load()
{
    // If load 1 is still waiting when the archive switch starts load 2, m_loads is 2, so load 1
    // finds 1 != 2 and stops without touching the list.
    const int number = ++m_loads;
    const QPointer<GroupsView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString project = m_project.id();
    const bool archived = m_archived;
    std::exception_ptr failure;
    Record rooms;
    try {
        const Change status = RoomRequest::status();
        const Record availability = co_await status.send(*api);
        if (!self || number != m_loads)
            co_return;
        // Thrown inside the try, so a disabled feature reaches the problem line in the same way as
        // a failed request.
        if (!availability.flag(enabledKey()))
            throw unavailable();
        const Change list = ProjectRequest::rooms(project, archived);
        rooms = co_await list.send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again after the catch so that an outdated failure is dropped like an outdated
    // answer. self comes first, as m_loads can't be read once the view is gone.
    if (!self || number != m_loads)
        co_return;
    if (failure)
        setRooms({}, errorText(failure));
    else
        setRooms(rooms.records(roomsKey()), std::nullopt);
}

QCoro::Task<void> GroupsView::create()
{
    const ScreenActivity::Work work = [this] {
        return send();
    };
    co_await m_activity.run(ScreenActivity::Keep::lines, std::nullopt, work);
}

QCoro::Task<void> GroupsView::send()
{
    const QPointer<GroupsView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Change request = ProjectRequest::createRoom(m_project.id(), m_title, m_topic, m_key);
    const Record answer = co_await request.send(*api);
    const QString room = createdRoomId(answer);
    // An answer without a room id counts as a failure. It's thrown before the draft is cleared, so
    // title, topic and key are still there for another try.
    if (room.isEmpty())
        throw unverified();
    if (!self)
        co_return;
    setTitle(QString());
    setTopic(QString());
    // Waiting here keeps the reload within the activity's work. load() catches request failures
    // itself, so opened still follows when the list couldn't be fetched.
    co_await load();
    if (self)
        Q_EMIT opened(room);
}
