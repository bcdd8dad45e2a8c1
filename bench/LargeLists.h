#pragma once

#include "LargeAccount.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>

// The long lists of the large account, one per screen that can hold thousands of rows: the
// inbox, a project's board, a folder of "My files", the administration's people and a group
// chat. `count` is the length of the list; the screens' benchmarks also open them short, as a
// reference.
namespace LargeLists {

constexpr int inboxLength = 1'000;
constexpr int boardLength = 1'000;
constexpr int folderLength = 10'000;
constexpr int peopleLength = 5'000;
constexpr int roomLength = 10'000;
// The page of a group chat that a server pages.
constexpr int pageLength = 50;
// The length of every list in the reference.
constexpr int shortList = 20;

// Ids the request actions accept: UUIDs, each kind of record in a range of its own.
inline QString uuid(int kind, int i)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(kind, 8, 10, QLatin1Char('0'))
        .arg(i, 12, 10, QLatin1Char('0'));
}

inline QString accountId()
{
    return uuid(1, 1);
}
inline QString projectId()
{
    return uuid(2, 1);
}
inline QString roomId()
{
    return uuid(3, 1);
}
// A group chat as long as the other, whose server sends it a page at a time.
inline QString pagedRoomId()
{
    return uuid(3, 2);
}
inline QString folderId()
{
    return uuid(4, 1);
}
inline QString taskId(int i)
{
    return uuid(5, i);
}
inline QString workItemId(int i)
{
    return uuid(6, i);
}
inline QString fileId(int i)
{
    return uuid(7, i);
}
inline QString personId(int i)
{
    return uuid(8, i);
}
inline QString messageId(int i)
{
    return uuid(9, i);
}

inline QString moment(int i)
{
    return QStringLiteral("2026-01-%1T%2:%3:00Z")
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
        .arg(i % 24, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// The account signed in: an administrator, so that the people list opens.
inline QJsonObject account()
{
    return {{QStringLiteral("id"), accountId()},
            {QStringLiteral("email"), QStringLiteral("ada@example.com")},
            {QStringLiteral("name"), QStringLiteral("Ada")},
            {QStringLiteral("isAdmin"), true}};
}

inline QJsonObject project()
{
    return {{QStringLiteral("id"), projectId()},
            {QStringLiteral("name"), QStringLiteral("Launch")},
            {QStringLiteral("role"), QStringLiteral("owner")}};
}

// The inbox: questions and consents of tasks, failed messages of chats, files to save and
// memories to review, in turn.
inline QJsonObject attentionItem(int i)
{
    const QString key = QStringLiteral("a%1").arg(i);
    switch (i % 5) {
    case 0:
        return {{QStringLiteral("key"), key},
                {QStringLiteral("kind"), QStringLiteral("question")},
                {QStringLiteral("taskId"), taskId(i)},
                {QStringLiteral("request"),
                 QJsonObject{{QStringLiteral("title"),
                              QStringLiteral("Which branch should change %1 go to?").arg(i)}}}};
    case 1:
        return {{QStringLiteral("key"), key},
                {QStringLiteral("kind"), QStringLiteral("consent")},
                {QStringLiteral("taskId"), taskId(i)},
                {QStringLiteral("projectId"), projectId()}};
    case 2:
        return {
            {QStringLiteral("key"), key},
            {QStringLiteral("kind"), QStringLiteral("command")},
            {QStringLiteral("state"), QStringLiteral("failed")},
            {QStringLiteral("chatId"), LargeAccount::chatId(1 + i % 1'000)},
            {QStringLiteral("commandId"), uuid(10, i)},
            {QStringLiteral("createdAt"), moment(i)},
            {QStringLiteral("context"),
             QJsonObject{{QStringLiteral("firstLine"), QStringLiteral("Deploy build %1").arg(i)},
                         {QStringLiteral("why"), QStringLiteral("The computer was off.")}}}};
    case 3:
        return {{QStringLiteral("key"), key},
                {QStringLiteral("kind"), QStringLiteral("library_save")}};
    default:
        return {{QStringLiteral("key"), key},
                {QStringLiteral("kind"), QStringLiteral("memory_review")},
                {QStringLiteral("context"),
                 QJsonObject{{QStringLiteral("why"),
                              QStringLiteral("Three memories of week %1 conflict.").arg(i)}}}};
    }
}

inline QJsonObject attention(int count)
{
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items.append(attentionItem(i));
    return {{QStringLiteral("items"), items}};
}

// The tasks the inbox's questions and consents stand for.
inline QJsonObject agentTasks(int count)
{
    QJsonArray tasks;
    for (int i = 1; i <= count; ++i)
        tasks.append(QJsonObject{{QStringLiteral("id"), taskId(i)},
                                 {QStringLiteral("revision"), 2},
                                 {QStringLiteral("state"), QStringLiteral("needs_input")},
                                 {QStringLiteral("title"),
                                  QStringLiteral("Tidy the release notes of version %1").arg(i)}});
    return {{QStringLiteral("tasks"), tasks}};
}

// The board: most of its work queued or under way, the rest waiting for an answer or done.
inline QJsonObject board(int count)
{
    QJsonArray queued;
    QJsonArray working;
    QJsonArray asking;
    QJsonArray done;
    for (int i = 1; i <= count; ++i) {
        QJsonObject item{{QStringLiteral("id"), workItemId(i)},
                         {QStringLiteral("number"), i},
                         {QStringLiteral("title"),
                          QStringLiteral("Write the migration guide for module %1").arg(i)},
                         {QStringLiteral("revision"), 3},
                         {QStringLiteral("roomId"), roomId()},
                         {QStringLiteral("requesterId"), accountId()},
                         {QStringLiteral("requesterName"), QStringLiteral("Ada")},
                         {QStringLiteral("profileName"), QStringLiteral("Writer")},
                         {QStringLiteral("updatedAt"), moment(i)}};
        switch (i % 10) {
        case 0:
            item.insert(QStringLiteral("state"), QStringLiteral("needs_input"));
            item.insert(QStringLiteral("question"), QStringLiteral("Which tone?"));
            asking.append(item);
            break;
        case 1:
            item.insert(QStringLiteral("state"), QStringLiteral("done"));
            done.append(item);
            break;
        case 2:
        case 3:
        case 4:
            item.insert(QStringLiteral("state"), QStringLiteral("working"));
            working.append(item);
            break;
        default:
            item.insert(QStringLiteral("state"), QStringLiteral("queued"));
            item.insert(QStringLiteral("priority"), i);
            item.insert(QStringLiteral("can"), QJsonObject{{QStringLiteral("bump"), true}});
            queued.append(item);
        }
    }
    const auto column = [](const char* id, const QJsonArray& items) {
        return QJsonObject{{QStringLiteral("column"), QLatin1String(id)},
                           {QStringLiteral("items"), items}};
    };
    return {{QStringLiteral("columns"),
             QJsonArray{column("queued", queued), column("working", working),
                        column("needs_input", asking), column("done", done)}}};
}

inline QJsonObject rooms()
{
    return {{QStringLiteral("rooms"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), roomId()},
                                    {QStringLiteral("title"), QStringLiteral("design")}}}}};
}

// "My files": one folder, which holds the files.
inline QJsonObject libraryRoot()
{
    return {{QStringLiteral("entries"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), folderId()},
                                    {QStringLiteral("kind"), QStringLiteral("folder")},
                                    {QStringLiteral("name"), QStringLiteral("Scans")}}}}};
}

inline QJsonObject folder(int count)
{
    QJsonArray entries;
    for (int i = 1; i <= count; ++i)
        entries.append(QJsonObject{{QStringLiteral("id"), fileId(i)},
                                   {QStringLiteral("kind"), QStringLiteral("file")},
                                   {QStringLiteral("name"), QStringLiteral("scan-%1.pdf").arg(i)},
                                   {QStringLiteral("parentId"), folderId()},
                                   {QStringLiteral("size"), 20'000 + i},
                                   {QStringLiteral("updatedAt"), moment(i)}});
    return {{QStringLiteral("entries"), entries}};
}

inline QJsonObject people(int count)
{
    QJsonArray users;
    users.append(account());
    for (int i = 2; i <= count; ++i)
        users.append(
            QJsonObject{{QStringLiteral("id"), personId(i)},
                        {QStringLiteral("name"), QStringLiteral("Person %1").arg(i)},
                        {QStringLiteral("email"), QStringLiteral("person%1@example.com").arg(i)},
                        {QStringLiteral("chatCount"), i % 50},
                        {QStringLiteral("createdAt"), moment(i)}});
    return {{QStringLiteral("users"), users}};
}

inline QJsonObject room(const QString& id = roomId())
{
    return {{QStringLiteral("room"),
             QJsonObject{{QStringLiteral("id"), id},
                         {QStringLiteral("projectId"), projectId()},
                         {QStringLiteral("title"), QStringLiteral("design")},
                         {QStringLiteral("topic"), QStringLiteral("Colours, type and layout")}}}};
}

// The group chat's message `i`: now and then a reply to the message before, a pin or an edit.
inline QJsonObject message(int i, const QString& room)
{
    QJsonObject message{
        {QStringLiteral("id"), messageId(i)},
        {QStringLiteral("roomId"), room},
        {QStringLiteral("seq"), i},
        {QStringLiteral("senderId"), i % 3 ? personId(2 + i % 7) : accountId()},
        {QStringLiteral("senderName"),
         i % 3 ? QStringLiteral("Person %1").arg(2 + i % 7) : QStringLiteral("Ada")},
        {QStringLiteral("body"),
         QStringLiteral("Message %1: the header needs more room on small screens.").arg(i)},
        {QStringLiteral("createdAt"), moment(i)}};
    if (i % 10 == 0 && i > 1)
        message.insert(QStringLiteral("replyToId"), messageId(i - 1));
    if (i % 97 == 0)
        message.insert(QStringLiteral("pinned"), true);
    if (i % 31 == 0)
        message.insert(QStringLiteral("editedAt"), moment(i + 1));
    return message;
}

// The messages `first` to `last` of a room of `last` messages or more, as one page.
inline QJsonObject messages(int first, int last, const QString& room)
{
    QJsonArray page;
    for (int i = std::max(1, first); i <= last; ++i)
        page.append(message(i, room));
    return {{QStringLiteral("messages"), page},
            {QStringLiteral("hasBefore"), first > 1},
            {QStringLiteral("read"), last}};
}

// A group chat's history, whole.
inline QJsonObject messages(int count)
{
    return messages(1, count, roomId());
}

} // namespace LargeLists
