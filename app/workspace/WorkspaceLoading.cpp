/*
 * Loads the account's lists and the pages of the open chat, and merges single chats into the list.
 * Requests can overlap, so each load notes a token at its start and applies its answer only while
 * that token is current: `m_reloadID` for the lists, `m_generation` for history. `refresh()` wraps
 * `refreshLists()` and turns its failure into a report. Chats that the server no longer lists but
 * that are still in use are kept and confirmed one by one.
 */
#include "app/workspace/Workspace.h"

#include "client/actions/ChatRequest.h"
#include "client/actions/ListRequest.h"
#include "client/api/VudiAPI.h"

#include <QPointer>
#include <vector>

namespace {

// Awaits the answers in order. When one fails, the others are cancelled through `group` and
// waited for, then the failure goes on.
QCoro::Task<QList<Record>> gather(std::vector<QCoro::Task<Record>> requests, Cancellation group)
{
    QList<Record> answers;
    std::exception_ptr failure;
    for (QCoro::Task<Record>& request : requests) {
        // After a failure the remaining tasks are still awaited, but their results and errors are
        // dropped. If the second of three fails, the third is cancelled and awaited, and the
        // second's error is rethrown.
        if (failure) {
            try {
                co_await std::move(request);
            } catch (...) {
            }
            continue;
        }
        try {
            // Appended in request order, so callers may pick answers by index.
            answers.append(co_await std::move(request));
        } catch (...) {
            failure = std::current_exception();
            group.cancel();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answers;
}

std::optional<Record> findByID(const QList<Record>& records, const QString& id)
{
    for (const Record& record : records) {
        if (record.id() == id)
            return record;
    }
    return std::nullopt;
}

} // namespace

void Workspace::update(const Record& chat)
{
    const QString id = chat.id();
    if (id.isEmpty())
        return;
    // Data for this chat has arrived, so the stamp that `refreshLists()` set for its confirmation
    // is withdrawn.
    if (m_checks.contains(id)) {
        QHash<QString, QUuid> checks = m_checks;
        checks.remove(id);
        setChecks(std::move(checks));
    }
    const auto revision = [](const Record& record) {
        return record.execution().number(QStringLiteral("controllerRevision"));
    };
    for (Record& listed : m_chats) {
        if (listed.id() != id)
            continue;
        // Revisions are compared only when both exist. With 5 stored, an incoming 4 is ignored,
        // while 5, 6 or no revision replaces the entry.
        const std::optional<qint64> stored = revision(listed);
        const std::optional<qint64> incoming = revision(chat);
        // An answer older than what the list shows.
        if (stored && incoming && *incoming < *stored)
            return;
        listed = chat;
        Q_EMIT chatsChanged();
        return;
    }
    // A chat not yet in the list goes to the front.
    m_chats.prepend(chat);
    Q_EMIT chatsChanged();
}

QCoro::Task<void> Workspace::refresh(Cancellation cancellation)
{
    QPointer<Workspace> self(this);
    const QUuid token = QUuid::createUuid();
    // A newer refresh overwrites this id, which stops an older one from applying its answers.
    setReloadID(token);
    std::exception_ptr failure;
    try {
        co_await refreshLists(token, cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A cancelled refresh leaves the Voda lists as they are, like every other step does.
    if (failure && m_reloadID == token && !cancellation.isCancelled() &&
        !Alerts::isCancellation(failure)) {
        // Projects, models and chats that were already applied stay; only the Voda state that
        // depends on a completed refresh is reset.
        setAdmissionOpen(false);
        setDevices({});
        setFolders({});
        m_alerts->report(failure);
        if (!self)
            co_return;
    }
    // An older refresh must not end the loading state of a newer one.
    if (m_reloadID == token)
        setLoading(false);
}

QCoro::Task<void> Workspace::refreshLists(QUuid token, Cancellation cancellation)
{
    QPointer<Workspace> self(this);
    // The changes are named locals so that they outlive the tasks started from them.
    const Change chatList = ListRequest::chats();
    const Change projectList = ListRequest::projects();
    const Change modelList = ListRequest::models();

    // A group of its own lets one failed request cancel its siblings without cancelling the
    // caller's token, while the hook passes the caller's cancellation on.
    Cancellation lists;
    const CancelHook listsFollow = cancellation.onCancel([lists] { lists.cancel(); });
    std::vector<QCoro::Task<Record>> listRequests;
    // All three are started before the first is awaited, so they run side by side.
    listRequests.push_back(chatList.send(*m_api, lists));
    listRequests.push_back(projectList.send(*m_api, lists));
    listRequests.push_back(modelList.send(*m_api, lists));
    const QList<Record> answers = co_await gather(std::move(listRequests), lists);
    if (!self || m_reloadID != token || cancellation.isCancelled())
        co_return;

    setProjects(answers[1].records(QStringLiteral("projects")));
    setModels(answers[2].records(QStringLiteral("models")));
    setDefaults(answers[2].object(QStringLiteral("defaults")));

    QList<Record> fresh;
    QSet<QString> listedIDs;
    for (const Record& chat : answers[0].records(QStringLiteral("chats"))) {
        if (chat.id().isEmpty())
            continue;
        fresh.append(chat);
        listedIDs.insert(chat.id());
    }
    // The open chat and drafted chats stay until the server says they are gone.
    QList<Record> kept;
    for (const Record& chat : std::as_const(m_chats)) {
        const QString id = chat.id();
        // If the list shows A, B and C, the server names only A, and B is open, the result is A
        // and B; C goes unless it has a draft.
        if ((m_selected == id || m_drafts->entries().contains(id)) && !listedIDs.contains(id))
            kept.append(chat);
    }
    setChats(fresh + kept);
    QHash<QString, QUuid> stamps;
    for (const Record& chat : std::as_const(kept))
        stamps.insert(chat.id(), QUuid::createUuid());
    // The stamps are stored before the confirmations start, because each is handed its own stamp
    // and may begin running at once.
    setChecks(stamps);
    for (const Record& chat : std::as_const(kept))
        runDetached(confirm(chat.id(), stamps.value(chat.id())),
                    QStringLiteral("The confirmation of a kept chat"));

    const Change vodaStatus = ListRequest::vodaStatus();
    const Record status = co_await vodaStatus.send(*m_api, lists);
    if (!self || m_reloadID != token)
        co_return;
    setVodaEnabled(status.flag(QStringLiteral("enabled")));
    setAdmissionOpen(status.flag(QStringLiteral("admissionOpen")));
    // With Voda off, its lists are emptied and no further request is made.
    if (!m_vodaEnabled) {
        setDevices({});
        setFolders({});
        setVodaModels({});
        co_return;
    }

    const Change deviceList = ListRequest::devices();
    const Change folderList = ListRequest::folders();
    const Change vodaModelList = ListRequest::vodaModels();
    Cancellation voda;
    const CancelHook vodaFollow = cancellation.onCancel([voda] { voda.cancel(); });
    std::vector<QCoro::Task<Record>> vodaRequests;
    vodaRequests.push_back(deviceList.send(*m_api, voda));
    vodaRequests.push_back(folderList.send(*m_api, voda));
    vodaRequests.push_back(vodaModelList.send(*m_api, voda));
    const QList<Record> vodaAnswers = co_await gather(std::move(vodaRequests), voda);
    if (!self || m_reloadID != token || cancellation.isCancelled())
        co_return;
    setDevices(vodaAnswers[0].records(QStringLiteral("devices")));
    setFolders(vodaAnswers[1].records(QStringLiteral("workspaces")));
    setVodaModels(vodaAnswers[2].records(QStringLiteral("models")));
    // Prompts held for sessions that could not be driven may go now.
    if (m_resumeVoda)
        m_resumeVoda(std::nullopt);
}

QCoro::Task<void> Workspace::load(QString chat, bool older, Cancellation cancellation)
{
    // The chat may have been left before this load began.
    if (m_selected != chat)
        co_return;
    QPointer<Workspace> self(this);
    const QUuid token = m_generation;
    // Noted before the request, to tell later whether live frames arrived while it was under way.
    const qint64 count = m_frameCount;
    const std::optional<QString> before = older ? m_timeline.before() : std::nullopt;
    setHistoryLoading(true);

    std::exception_ptr failure;
    try {
        const Change page = ChatRequest::page(chat, before);
        const Record answer = co_await page.send(*m_api, cancellation);
        if (!self)
            co_return;
        if (m_selected == chat && m_generation == token && !cancellation.isCancelled()) {
            // Live frames that came in meanwhile are newer than the page's run state.
            const bool acceptState = m_frameCount == count;
            // If the count was 7 at the start and is 9 now, the page's messages are still handed
            // to the timeline, but its chat record and run state are not taken over.
            if (!older && acceptState)
                update(answer.object(QStringLiteral("chat")));
            changeTimeline(
                [&](Transcript& timeline) { timeline.page(answer, older, acceptState); });
            // Loading older history does not raise the scroll event, so only a load of the newest
            // page does.
            if (!older)
                setScrollEvent(m_scrollEvent + 1);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && m_generation == token && !cancellation.isCancelled()) {
        // A 403 or 404 is taken to mean that the chat is gone for this account, so it is removed
        // everywhere; other failures are only reported.
        const std::optional<qint64> status = Alerts::statusOf(failure);
        // Removing the open chat cancels this very load, so the cancellation was checked above.
        if (status == 403 || status == 404)
            remove(chat);
        m_alerts->report(failure);
        if (!self)
            co_return;
    }
    // After a switch to another generation, the loading state belongs to the newer load and is
    // left alone.
    if (m_generation == token)
        setHistoryLoading(false);
}

std::optional<Record> Workspace::device(const Record& chat) const
{
    // Searches the list from the last refresh. A failed refresh empties it, so a chat can name a
    // device and still get nothing.
    return findByID(m_devices, chat.execution().text(QStringLiteral("deviceId")));
}

std::optional<Record> Workspace::folder(const Record& chat) const
{
    return findByID(m_folders, chat.execution().text(QStringLiteral("workspaceId")));
}
