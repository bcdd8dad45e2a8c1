/*
 * Builds the status the application shows as a value copied out of the host's channel, folders and
 * sessions. Folder rows keep the order of m_folders, while session rows are sorted by start time.
 * Nothing in the host is changed, so it can be called again after any change.
 */
#include "host/voda/VodaHost.h"

#include "host/session/SessionMeta.h"
#include "host/voda/folders/RegisteredFolders.h"

#include <algorithm>

namespace {

QString connection(const ChannelState& state)
{
    switch (state.kind()) {
    case ChannelState::Kind::online:
        return QStringLiteral("Online");
    case ChannelState::Kind::connecting:
        return QStringLiteral("Connecting\u2026");
    case ChannelState::Kind::offline:
    case ChannelState::Kind::stopped:
        break;
    }
    // Offline and stopped have no fixed text; they show the reason the channel state carries.
    return state.reason();
}

std::optional<QString> controllerKind(const std::optional<QJsonObject>& frame)
{
    if (!frame)
        return std::nullopt;
    // A `controller` that is missing or not an object becomes an empty object, so the lookup of
    // `kind` yields undefined and the result is empty.
    const QJsonValue kind =
        frame->value(QLatin1String("controller")).toObject().value(QLatin1String("kind"));
    if (!kind.isString())
        return std::nullopt;
    return kind.toString();
}

} // namespace

VodaHost::Status VodaHost::snapshot() const
{
    Status status;
    status.connection = connection(m_channel->state());
    status.online = m_channel->state().is(ChannelState::Kind::online);
    status.lastError = m_lastError;

    const QMap<QString, QString>& syncErrors = m_registered->syncErrors();
    const QMap<QString, HostState::Denial>& denials = m_registered->denials();
    for (const HostState::Folder& folder : m_folders) {
        FolderStatus row{folder, std::nullopt};
        // A recorded sync error takes precedence over the waiting-to-be-forgotten text. A denial
        // that only withdraws grants adds no text.
        if (const auto error = syncErrors.constFind(folder.id); error != syncErrors.cend())
            row.syncError = *error;
        else if (const auto denial = denials.constFind(folder.id);
                 denial != denials.cend() && denial->forget)
            row.syncError = QStringLiteral(
                "Sync failed. Not forgotten yet (its work stays off): Velquarin has not removed "
                "it; it is asked again at every sync.");
        status.folders.append(row);
    }

    // These are borrowed pointers, valid because m_sessions keeps its entries while the rows are
    // built.
    QList<const Session*> sessions;
    for (const auto& [chatId, session] : m_sessions)
        sessions.append(session.get());
    // Starts at 30, 10 and 20 come out as 30, 20, 10; the stable sort leaves equal start times in
    // map order, so rows do not swap between snapshots.
    std::stable_sort(sessions.begin(), sessions.end(), [](const Session* a, const Session* b) {
        return a->meta().startedAt > b->meta().startedAt;
    });
    for (const Session* session : std::as_const(sessions)) {
        const SessionMeta& meta = session->meta();
        // A session can outlast its folder's registration, so the lookup may be empty and the row
        // then carries a substitute name.
        const std::optional<HostState::Folder> registeredFolder = folder(meta.workspaceId);
        status.sessions.append({
            meta.chatId,
            registeredFolder ? registeredFolder->name : QStringLiteral("Removed folder"),
            session->running(),
            session->ready(),
            session->questionCount(),
            meta.generation,
            session->busy(),
            controllerKind(session->controller()),
            session->lastError(),
        });
    }
    return status;
}
