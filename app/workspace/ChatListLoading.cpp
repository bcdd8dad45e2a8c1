/*
 * Loads the account's lists in two stages and settles chats the server left out. refresh() stamps
 * each run with a token, and refreshLists() checks it after its waits, so an overtaken run stops
 * writing. Chats, projects and models come first, then the Voda status, and the Voda lists only if
 * it is on. Kept chats missing from the answer are asked for one by one in confirm(), which runs
 * on its own and uses the stamps in m_checks. indexChanged() leads into the same refresh after a
 * pause.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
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
    // Answers keep the order of the requests, which lets the caller pick them by index.
    QList<Record> answers;
    std::exception_ptr failure;
    for (QCoro::Task<Record>& request : requests) {
        // The remaining requests are still awaited so that none outlives this call. If the second
        // of three fails, the third is cancelled and its result ignored, and the second's failure
        // is the one thrown.
        if (failure) {
            try {
                co_await std::move(request);
            } catch (...) {
            }
            continue;
        }
        try {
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

QCoro::Task<void> refreshAfterQuiet(QPointer<ChatList> list, Clock& clock,
                                    Cancellation cancellation)
{
    co_await clock.sleep(std::chrono::milliseconds(350), cancellation);
    // The list may have been destroyed or the reload replaced during the pause, so both are
    // checked before it is used.
    if (cancellation.isCancelled() || !list)
        co_return;
    co_await list->refresh(cancellation);
}

} // namespace

QCoro::Task<void> ChatList::refresh(Cancellation cancellation)
{
    QPointer<ChatList> self(this);
    const QUuid token = QUuid::createUuid();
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
        setAdmissionOpen(false);
        setDevices({});
        setFolders({});
        // A 401 ends the session here, which may destroy this list; hence the second check of the
        // guard.
        m_alerts.report(failure);
        if (!self)
            co_return;
    }
    // If a second refresh starts during the first, the first skips this and loading lasts until
    // the second ends. A cancelled refresh that is still the newest does end it.
    if (m_reloadID == token)
        setLoading(false);
}

QCoro::Task<void> ChatList::refreshLists(QUuid token, Cancellation cancellation)
{
    QPointer<ChatList> self(this);
    const ::Change chatList = ListRequest::chats();
    const ::Change projectList = ListRequest::projects();
    const ::Change modelList = ListRequest::models();

    Cancellation lists;
    // The group has its own cancellation that follows the caller's. When one request fails,
    // gather() cancels only the group, so refresh() still sees its own cancellation untouched and
    // reports the failure. The hook must stay alive while the requests run.
    const CancelHook listsFollow = cancellation.onCancel([lists] { lists.cancel(); });
    std::vector<QCoro::Task<Record>> listRequests;
    listRequests.push_back(chatList.send(m_api, lists));
    listRequests.push_back(projectList.send(m_api, lists));
    listRequests.push_back(modelList.send(m_api, lists));
    const QList<Record> answers = co_await gather(std::move(listRequests), lists);
    if (!self || m_reloadID != token || cancellation.isCancelled())
        co_return;

    // The indexes follow the order of the pushes above: 0 chats, 1 projects, 2 models with their
    // defaults.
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
        if (m_hooks.kept(id) && !listedIDs.contains(id))
            kept.append(chat);
    }
    // Kept chats go behind the fresh ones. If A and C were listed, C is kept and the server sends
    // A and B, the list becomes A, B, C, and only C is confirmed.
    setChats(fresh + kept);
    QHash<QString, QUuid> stamps;
    for (const Record& chat : std::as_const(kept))
        stamps.insert(chat.id(), QUuid::createUuid());
    // The stamps must be in place before the confirmations start, since confirm() compares against
    // them. Replacing the whole table also makes confirmations from an earlier refresh void.
    setChecks(stamps);
    for (const Record& chat : std::as_const(kept))
        runDetached(confirm(chat.id(), stamps.value(chat.id())),
                    QStringLiteral("The confirmation of a kept chat"));

    const ::Change vodaStatus = ListRequest::vodaStatus();
    const Record status = co_await vodaStatus.send(m_api, lists);
    if (!self || m_reloadID != token)
        co_return;
    setVodaEnabled(status.flag(QStringLiteral("enabled")));
    setAdmissionOpen(status.flag(QStringLiteral("admissionOpen")));
    // With Voda off, lists from an earlier refresh are emptied, and the return also skips the
    // loaded hook.
    if (!m_vodaEnabled) {
        setDevices({});
        setFolders({});
        setVodaModels({});
        co_return;
    }

    const ::Change deviceList = ListRequest::devices();
    const ::Change folderList = ListRequest::folders();
    const ::Change vodaModelList = ListRequest::vodaModels();
    // A separate group for the second stage, tied to the caller's cancellation in the same way as
    // the first.
    Cancellation voda;
    const CancelHook vodaFollow = cancellation.onCancel([voda] { voda.cancel(); });
    std::vector<QCoro::Task<Record>> vodaRequests;
    vodaRequests.push_back(deviceList.send(m_api, voda));
    vodaRequests.push_back(folderList.send(m_api, voda));
    vodaRequests.push_back(vodaModelList.send(m_api, voda));
    const QList<Record> vodaAnswers = co_await gather(std::move(vodaRequests), voda);
    if (!self || m_reloadID != token || cancellation.isCancelled())
        co_return;
    setDevices(vodaAnswers[0].records(QStringLiteral("devices")));
    setFolders(vodaAnswers[1].records(QStringLiteral("workspaces")));
    setVodaModels(vodaAnswers[2].records(QStringLiteral("models")));
    // Prompts held for sessions that could not be driven may go now.
    m_hooks.loaded();
}

QCoro::Task<void> ChatList::confirm(QString chat, QUuid stamp)
{
    QPointer<ChatList> self(this);
    std::exception_ptr failure;
    try {
        const ::Change latest = ChatRequest::latest(chat);
        // Uses the list's own cancellation, so a confirmation can outlast the refresh that started
        // it but not the list.
        const Record answer = co_await latest.send(m_api, m_confirmations);
        if (!self)
            co_return;
        // A newer refresh has put another stamp here, and update() has removed it; in both cases
        // this answer is out of date.
        if (m_checks.value(chat) == stamp && find(chat))
            update(answer.object(QStringLiteral("chat")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || m_checks.value(chat) != stamp)
        co_return;
    // Anything but "gone" or "not yours" leaves the chat for a later refresh to settle.
    const std::optional<qint64> status = Alerts::statusOf(failure);
    // A failure without a status equals neither number, so a lost connection does not remove the
    // chat.
    if (status == 403 || status == 404)
        m_hooks.gone(chat);
}

void ChatList::indexChanged()
{
    // Each call starts the pause over: calls at 0, 100 and 200 ms lead to one reload at about 550
    // ms.
    m_indexTask.start([this](Cancellation cancellation) {
        return refreshAfterQuiet(QPointer<ChatList>(this), m_clock, std::move(cancellation));
    });
}
