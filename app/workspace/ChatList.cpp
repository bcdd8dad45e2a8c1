/*
 * Stores an account's lists, joins them to decide which chats may be driven, and announces each
 * change by its flag. A chat's execution names its computer and folder by id, and canControl()
 * looks both up in the current lists. Writes go through setters or edit one entry in place, then
 * signal at once. Setters for whole record lists announce even an equal value, while those built
 * on assign() stay silent when nothing differs. search() fills the hits apart from the lists.
 */
#include "app/workspace/ChatList.h"

#include "app/workspace/Alerts.h"
#include "app/workspace/Assign.h"
#include "client/actions/ChatRequest.h"
#include "client/api/JsonInteger.h"
#include "client/api/VudiAPI.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

constexpr std::chrono::milliseconds searchQuiet{350};
constexpr qsizetype shortestQuery = 2;

std::optional<Record> findByID(const QList<Record>& records, const QString& id)
{
    for (const Record& record : records) {
        if (record.id() == id)
            return record;
    }
    return std::nullopt;
}

QSet<QString> matchedChats(const Record& answer)
{
    QSet<QString> hits;
    for (const Record& match : answer.records(QStringLiteral("matches")))
        hits.insert(match.text(QStringLiteral("chatId")));
    return hits;
}

} // namespace

ChatList::ChatList(VudiAPI& api, const Controller& controller, Clock& clock, Alerts& alerts,
                   Hooks hooks, QObject* parent)
    : QObject(parent), m_api(api), m_controller(controller), m_clock(clock), m_alerts(alerts),
      m_hooks(std::move(hooks)), m_filter(QStringLiteral("All")), m_reloadID(QUuid::createUuid()),
      m_indexTask(QStringLiteral("The list reload"))
{}

ChatList::~ChatList()
{
    // Work still running resumes while the fields are intact and finds itself cancelled.
    m_indexTask.cancel();
    m_confirmations.cancel();
}

std::optional<Record> ChatList::find(const QString& chat) const
{
    return findByID(m_chats, chat);
}

std::optional<Record> ChatList::device(const Record& chat) const
{
    return findByID(m_devices, chat.execution().text(QStringLiteral("deviceId")));
}

std::optional<Record> ChatList::folder(const Record& chat) const
{
    return findByID(m_folders, chat.execution().text(QStringLiteral("workspaceId")));
}

// A Voda chat must pass every test: Voda on, a supported computer that is online, a folder with
// appControl, not archived, its own connection online, and a readable controller revision. The
// answer is worked out anew from the current lists, so a computer going offline or a folder losing
// its grant takes effect at the next call.
bool ChatList::canControl(const Record& chat) const
{
    if (!chat.isVoda())
        return true;
    if (!m_vodaEnabled)
        return false;
    const std::optional<Record> computer = device(chat);
    if (!m_controller.supports(computer))
        return false;
    if (!computer || !computer->flag(QStringLiteral("online")))
        return false;
    const std::optional<Record> grant = folder(chat);
    if (!grant || !grant->flag(QStringLiteral("appControl")))
        return false;
    if (chat.archived())
        return false;
    if (chat.execution().text(QStringLiteral("connection")) != QLatin1String("online"))
        return false;
    // Taking or releasing control sends this revision along, so a chat without one cannot be
    // driven.
    return jsonInteger(chat.execution().fields().value(QStringLiteral("controllerRevision")))
        .has_value();
}

void ChatList::update(const Record& chat)
{
    const QString id = chat.id();
    if (id.isEmpty())
        return;
    // The confirmation ends with the merge, in the same announcement.
    Changes changes;
    // Removing the stamp also disarms a confirmation still under way: confirm() no longer finds
    // its stamp and neither merges its answer nor treats the chat as gone. This happens even when
    // the record below turns out to be too old.
    if (m_checks.remove(id) > 0)
        changes |= Checks;
    const auto revision = [](const Record& record) {
        return record.execution().number(QStringLiteral("controllerRevision"));
    };
    for (Record& listed : m_chats) {
        if (listed.id() != id)
            continue;
        const std::optional<qint64> stored = revision(listed);
        const std::optional<qint64> incoming = revision(chat);
        // An answer older than what the list shows.
        if (stored && incoming && *incoming < *stored) {
            if (changes)
                Q_EMIT changed(changes);
            return;
        }
        listed = chat;
        // A slot may change m_chats and invalidate the loop's reference, so nothing in the list is
        // touched after the signal.
        Q_EMIT changed(changes | Chats);
        return;
    }
    m_chats.prepend(chat);
    Q_EMIT changed(changes | Chats);
}

void ChatList::addProject(const Record& project)
{
    // A project whose id is already listed is left as it is, so the refreshed record is not
    // doubled.
    if (!findByID(m_projects, project.id()))
        setProjects(m_projects + QList<Record>{project});
}

void ChatList::drop(const QString& chat)
{
    const qsizetype before = m_chats.size();
    m_chats.removeIf([&](const Record& listed) { return listed.id() == chat; });
    if (m_chats.size() != before)
        Q_EMIT changed(Chats);
}

void ChatList::markOffline(const QString& device)
{
    for (Record& listed : m_devices) {
        if (listed.id() != device)
            continue;
        // Only the online flag is overwritten. From here canControl() refuses the Voda chats on
        // this computer until a reload replaces the devices.
        listed = listed.merging({{QStringLiteral("online"), false}});
        Q_EMIT changed(Devices);
        return;
    }
}

void ChatList::clear()
{
    // The waiting reload is cancelled before the list is emptied, or it could fill the list again
    // afterwards.
    m_indexTask.cancel();
    setChats({});
}

QCoro::Task<void> ChatList::search(Cancellation cancellation)
{
    // Matches of the previous query go at once, so they are not shown during the wait or for a
    // query that is too short.
    setHits({});
    // This copy is compared with m_query after the request, so an answer to "ab" is thrown away
    // once the query reads "abc".
    const QString query = m_query;
    if (TextRules::graphemeCount(query) < shortestQuery)
        co_return;
    QPointer<ChatList> self(this);
    std::exception_ptr failure;
    try {
        co_await m_clock.sleep(searchQuiet, cancellation);
        if (!self)
            co_return;
        cancellation.check();
        // The leading colons are needed because the class's own Change enum hides the request type
        // of the same name.
        const ::Change request = ChatRequest::search(query);
        const Record answer = co_await request.send(m_api, cancellation);
        if (!self || cancellation.isCancelled() || m_query != query)
            co_return;
        setHits(matchedChats(answer));
    } catch (...) {
        failure = std::current_exception();
    }
    // The list is tested first because m_alerts is reached through it. report() itself keeps quiet
    // about a cancelled search.
    if (self && failure)
        m_alerts.report(failure, cancellation);
}

void ChatList::setFilter(QString filter)
{
    if (assign(m_filter, std::move(filter)))
        Q_EMIT changed(Filter);
}

void ChatList::setQuery(QString query)
{
    if (assign(m_query, std::move(query)))
        Q_EMIT changed(Query);
}

void ChatList::setChats(QList<Record> chats)
{
    // Stored without a comparison: every call announces, even when a reload brings the same chats.
    m_chats = std::move(chats);
    Q_EMIT changed(Chats);
}

void ChatList::setProjects(QList<Record> projects)
{
    m_projects = std::move(projects);
    Q_EMIT changed(Projects);
}

void ChatList::setModels(QList<Record> models)
{
    m_models = std::move(models);
    Q_EMIT changed(Models);
}

void ChatList::setDefaults(Record defaults)
{
    m_defaults = std::move(defaults);
    Q_EMIT changed(Defaults);
}

void ChatList::setVodaModels(QList<Record> vodaModels)
{
    m_vodaModels = std::move(vodaModels);
    Q_EMIT changed(VodaModels);
}

void ChatList::setDevices(QList<Record> devices)
{
    m_devices = std::move(devices);
    Q_EMIT changed(Devices);
}

void ChatList::setFolders(QList<Record> folders)
{
    m_folders = std::move(folders);
    Q_EMIT changed(Folders);
}

void ChatList::setVodaEnabled(bool vodaEnabled)
{
    if (assign(m_vodaEnabled, vodaEnabled))
        Q_EMIT changed(VodaEnabled);
}

void ChatList::setAdmissionOpen(bool admissionOpen)
{
    if (assign(m_admissionOpen, admissionOpen))
        Q_EMIT changed(AdmissionOpen);
}

void ChatList::setHits(QSet<QString> hits)
{
    if (assign(m_hits, std::move(hits)))
        Q_EMIT changed(Hits);
}

void ChatList::setLoading(bool loading)
{
    if (assign(m_loading, loading))
        Q_EMIT changed(Loading);
}

void ChatList::setReloadID(QUuid reloadID)
{
    // A new id makes any refresh still running an old one, since it compares its own token with
    // this field after its waits.
    if (assign(m_reloadID, reloadID))
        Q_EMIT changed(ReloadID);
}

void ChatList::setChecks(QHash<QString, QUuid> checks)
{
    if (assign(m_checks, std::move(checks)))
        Q_EMIT changed(Checks);
}
