/*
 * Works out what the sidebar lists and carries out the entries of a chat's menu. rows() builds its
 * answer anew on each call: a chat must pass the search, the project, the device and the status
 * filter in turn, and what is left is sorted. scope() gives the heading for the same narrowing.
 * perform() either sends a detached request through the chat list or changes the view's sheet or
 * deletion, whose signals bring up the dialogs.
 */
#include "app/window/ClientView.h"

#include "app/workspace/Workspace.h"

#include <algorithm>

namespace {

bool matchesSearch(const Workspace& workspace, const Record& chat, const QString& query)
{
    // A hit of the search counts even when none of the texts below holds the query, and an empty
    // query lets every chat through.
    if (query.isEmpty() || workspace.chatList().hits().contains(chat.id()))
        return true;
    // The empty record stands in for a chat without a known device or folder, which can then still
    // match by title or last message.
    const QString device =
        workspace.chatList().device(chat).value_or(Record()).text(QStringLiteral("name"));
    const QString folder =
        workspace.chatList().folder(chat).value_or(Record()).text(QStringLiteral("name"));
    for (const QString& text :
         {chat.title(), chat.text(QStringLiteral("lastMessage")), device, folder})
        if (text.contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}

// Archived chats appear under "Archived" and nowhere else: an archived unread chat is left out
// under "Unread". A filter name not listed here passes every chat that is not archived.
bool passesFilter(const Record& chat, const QString& filter)
{
    const bool archivedOnly = filter == QLatin1String("Archived");
    if (chat.archived() || archivedOnly)
        return chat.archived() && archivedOnly;
    const QString status = chat.text(QStringLiteral("status"));
    if (filter == QLatin1String("Running"))
        return status == QLatin1String("running");
    if (filter == QLatin1String("Needs you"))
        return status == QLatin1String("needs_input");
    if (filter == QLatin1String("Unread"))
        return chat.flag(QStringLiteral("unread"));
    if (filter == QLatin1String("Failed"))
        return status == QLatin1String("error");
    if (filter == QLatin1String("Voda"))
        return chat.isVoda();
    return true;
}

// The times are compared as text in rows(), so they sort rightly only while they share one format
// that puts the year first.
QString activity(const Record& chat)
{
    return chat.text(QStringLiteral("lastMessageAt"), chat.text(QStringLiteral("updatedAt")));
}

} // namespace

QList<Record> ClientView::rows() const
{
    const QString query = m_workspace.chatList().query();
    QList<Record> kept;
    for (const Record& chat : m_workspace.chatList().chats()) {
        if (!matchesSearch(m_workspace, chat, query))
            continue;
        if (m_project && chat.text(QStringLiteral("projectId")) != *m_project)
            continue;
        if (m_deviceFilter && chat.execution().text(QStringLiteral("deviceId")) != *m_deviceFilter)
            continue;
        if (passesFilter(chat, m_workspace.chatList().filter()))
            kept.append(chat);
    }
    // Pinned chats come first, then the latest activity. The sort is stable, so chats with equal
    // times keep the list's order and do not swap places between calls.
    std::stable_sort(kept.begin(), kept.end(), [](const Record& a, const Record& b) {
        const bool pinnedA = a.flag(QStringLiteral("pinned"));
        const bool pinnedB = b.flag(QStringLiteral("pinned"));
        if (pinnedA != pinnedB)
            return pinnedA;
        return activity(a) > activity(b);
    });
    return kept;
}

// The project wins over the device and the device over the filter. An id that is no longer listed
// falls through to the next of them.
QString ClientView::scope() const
{
    if (m_project)
        for (const Record& project : m_workspace.chatList().projects())
            if (project.id() == *m_project)
                return project.text(QStringLiteral("name"));
    if (m_deviceFilter)
        for (const Record& device : m_workspace.chatList().devices())
            if (device.id() == *m_deviceFilter)
                return device.text(QStringLiteral("name"));
    if (m_workspace.chatList().filter() != QLatin1String("All"))
        return m_workspace.chatList().filter();
    return QStringLiteral("Conversations");
}

void ClientView::perform(RowMenu::Action action, const Record& chat)
{
    switch (action) {
    case RowMenu::pin:
        // Sends the opposite of the flag in the record passed in, so a pinned chat sends false.
        runDetached(m_workspace.chatList().modify(
                        chat, QJsonObject{{QStringLiteral("pinned"),
                                           !chat.flag(QStringLiteral("pinned"))}}),
                    QStringLiteral("Pinning a chat"));
        return;
    case RowMenu::settings:
        setSheet(Sheet::settings(chat));
        return;
    case RowMenu::archive:
        runDetached(m_workspace.chatList().toggleArchive(chat), QStringLiteral("Archiving a chat"));
        return;
    case RowMenu::remove:
        // Only raises the question; confirmDeletion() does the deleting.
        setDeletion(chat);
        return;
    }
}
