/*
 * Fills JSON answers from HostileText, so that one generic answer can serve whichever screen asks.
 * The constructor gives the fake server a fallback, which passes the path of each GET to answer().
 * That method starts from the single record, lays lists and nested records over it, then replaces
 * some keys for particular paths. Only the choice of filled or empty lists is stored; the static
 * methods work out the rest, so a test can call them for the values it should see.
 */
#include "tests/support/HostileServer.h"

#include "tests/support/FakeVudi.h"
#include "tests/support/HostileText.h"

#include <QJsonArray>
#include <QStringList>

namespace {

// Keys whose records every list answer carries, so that each screen finds the list it reads.
const QStringList& listKeys()
{
    // Built on the first call and shared afterwards. answer() puts the same array under each of
    // these keys, so a screen that reads a new list key needs it added here.
    static const QStringList keys{
        QStringLiteral("agents"),      QStringLiteral("automations"),
        QStringLiteral("chats"),       QStringLiteral("checks"),
        QStringLiteral("columns"),     QStringLiteral("computers"),
        QStringLiteral("connections"), QStringLiteral("coworkers"),
        QStringLiteral("devices"),     QStringLiteral("entries"),
        QStringLiteral("events"),      QStringLiteral("exceptions"),
        QStringLiteral("files"),       QStringLiteral("folders"),
        QStringLiteral("hostKeys"),    QStringLiteral("invitations"),
        QStringLiteral("items"),       QStringLiteral("keys"),
        QStringLiteral("matches"),     QStringLiteral("mcps"),
        QStringLiteral("members"),     QStringLiteral("memories"),
        QStringLiteral("messages"),    QStringLiteral("models"),
        QStringLiteral("nodes"),       QStringLiteral("premium"),
        QStringLiteral("projects"),    QStringLiteral("questions"),
        QStringLiteral("replies"),     QStringLiteral("requirements"),
        QStringLiteral("research"),    QStringLiteral("rooms"),
        QStringLiteral("routes"),      QStringLiteral("routines"),
        QStringLiteral("rules"),       QStringLiteral("runs"),
        QStringLiteral("sandboxes"),   QStringLiteral("sessions"),
        QStringLiteral("skills"),      QStringLiteral("sources"),
        QStringLiteral("steps"),       QStringLiteral("targets"),
        QStringLiteral("tasks"),       QStringLiteral("threads"),
        QStringLiteral("transfers"),   QStringLiteral("users"),
        QStringLiteral("uses"),        QStringLiteral("verified"),
        QStringLiteral("versions"),    QStringLiteral("webhooks"),
        QStringLiteral("workspaces"),
    };
    return keys;
}

// Keys of one record in an answer.
const QStringList& objectKeys()
{
    // answer() inserts these after the text and the lists, so a name that is also in textKeys()
    // ends as an object at the top of an answer: "key" and "message" do. Inside a record both are
    // still plain text.
    static const QStringList keys{
        QStringLiteral("agent"),      QStringLiteral("automation"), QStringLiteral("chat"),
        QStringLiteral("connection"), QStringLiteral("coworker"),   QStringLiteral("device"),
        QStringLiteral("item"),       QStringLiteral("key"),        QStringLiteral("memory"),
        QStringLiteral("message"),    QStringLiteral("project"),    QStringLiteral("room"),
        QStringLiteral("run"),        QStringLiteral("session"),    QStringLiteral("skill"),
        QStringLiteral("task"),       QStringLiteral("thread"),     QStringLiteral("workspace"),
    };
    return keys;
}

// Text the screens show as names, titles and messages.
const QStringList& textKeys()
{
    static const QStringList keys{
        QStringLiteral("alias"),       QStringLiteral("authorName"),
        QStringLiteral("body"),        QStringLiteral("caption"),
        QStringLiteral("chatTitle"),   QStringLiteral("content"),
        QStringLiteral("description"), QStringLiteral("email"),
        QStringLiteral("endedByName"), QStringLiteral("error"),
        QStringLiteral("evidence"),    QStringLiteral("excerpt"),
        QStringLiteral("explanation"), QStringLiteral("firstLine"),
        QStringLiteral("handle"),      QStringLiteral("harness"),
        QStringLiteral("host"),        QStringLiteral("instructions"),
        QStringLiteral("invitedBy"),   QStringLiteral("key"),
        QStringLiteral("keyName"),     QStringLiteral("label"),
        QStringLiteral("lastError"),   QStringLiteral("lastMessage"),
        QStringLiteral("message"),     QStringLiteral("model"),
        QStringLiteral("name"),        QStringLiteral("node"),
        QStringLiteral("note"),        QStringLiteral("objective"),
        QStringLiteral("outcome"),     QStringLiteral("output"),
        QStringLiteral("profileName"), QStringLiteral("projectName"),
        QStringLiteral("prompt"),      QStringLiteral("publicResponse"),
        QStringLiteral("purpose"),     QStringLiteral("question"),
        QStringLiteral("reason"),      QStringLiteral("responseText"),
        QStringLiteral("senderName"),  QStringLiteral("slug"),
        QStringLiteral("summary"),     QStringLiteral("text"),
        QStringLiteral("title"),       QStringLiteral("topic"),
        QStringLiteral("user"),        QStringLiteral("userEmail"),
        QStringLiteral("userName"),    QStringLiteral("value"),
        QStringLiteral("why"),
    };
    return keys;
}

// Identifiers of other records: all name the single record.
const QStringList& referenceKeys()
{
    // Each gets id(0), the id of the first listed record and also of single() and account(), so
    // with filled lists a lookup by one of them finds a record.
    static const QStringList keys{
        QStringLiteral("agentProfileId"), QStringLiteral("chatId"),
        QStringLiteral("creatorId"),      QStringLiteral("deviceId"),
        QStringLiteral("ownerId"),        QStringLiteral("profileId"),
        QStringLiteral("projectId"),      QStringLiteral("roomId"),
        QStringLiteral("senderId"),       QStringLiteral("taskId"),
        QStringLiteral("uploaderId"),     QStringLiteral("workspaceId"),
    };
    return keys;
}

// All of these get one fixed moment, so a record is created, last used and next run at the same
// time.
const QStringList& timeKeys()
{
    static const QStringList keys{
        QStringLiteral("createdAt"),    QStringLiteral("updatedAt"),
        QStringLiteral("lastActiveAt"), QStringLiteral("lastMessageAt"),
        QStringLiteral("lastUsedAt"),   QStringLiteral("nextRunAt"),
        QStringLiteral("recordedAt"),   QStringLiteral("startedAt"),
        QStringLiteral("runAt"),        QStringLiteral("expiresAt"),
    };
    return keys;
}

const QStringList& pathKeys()
{
    static const QStringList keys{
        QStringLiteral("path"),       QStringLiteral("displayPath"),
        QStringLiteral("sourcePath"), QStringLiteral("destinationPath"),
        QStringLiteral("gitRoot"),    QStringLiteral("location"),
    };
    return keys;
}

// Turns a list position into the record's text. With nine names, 0 to 8 give one name each, and 9
// or any other number, negative ones too, gives the mixed text, so no index fails.
QString named(int index)
{
    const QStringList names = HostileText::names();
    return index >= 0 && index < names.size() ? names.at(index) : HostileText::mixed();
}

// The records of `list` with `key` set to `even` and `odd` by turns, from the first.
QJsonArray alternating(const QJsonArray& list, const QString& key, const QString& even,
                       const QString& odd)
{
    QJsonArray turns;
    // Positions count from zero, so ten records with "file" and "folder" give files at 0, 2, 4, 6
    // and 8 and folders between them. An empty list gives an empty list.
    for (qsizetype index = 0; index < list.size(); ++index) {
        QJsonObject entry = list.at(index).toObject();
        entry.insert(key, index % 2 ? odd : even);
        turns.append(entry);
    }
    return turns;
}

} // namespace

// The fallback keeps a pointer to this object, so the object must stay alive for as long as `vudi`
// may still receive requests.
HostileServer::HostileServer(FakeVudi& vudi, Lists lists) : m_lists(lists)
{
    vudi.otherwise([this](const FakeRequest& request) {
        // Writes succeed with an empty object and change nothing here, so a later GET still gives
        // the same records.
        if (request.method != "GET")
            return FakeReply::json(200, QJsonObject());
        return FakeReply::json(200, answer(request.path));
    });
}

// Takes the last record, index 9 of ten, whose text is the mixed one, and then gives it the first
// record's id. Its other fields stay those of record 9, so its seq is 10.
QJsonObject HostileServer::single()
{
    QJsonObject one = record(listed() - 1);
    one.insert(QStringLiteral("id"), id(0));
    return one;
}

QJsonObject HostileServer::account()
{
    // The owner and creator of every record.
    QJsonObject user = single();
    user.insert(QStringLiteral("isAdmin"), true);
    return user;
}

// Pads the index to twelve decimal digits, the length of a UUID's last group: id(9) ends in
// 000000000009. The same index gives the same id in every list.
QString HostileServer::id(int index)
{
    return QStringLiteral("6f1c0000-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
}

// One record for each name and one more for the mixed text: nine names make ten. A name added to
// HostileText::names() lengthens every filled list by itself.
int HostileServer::listed()
{
    return int(HostileText::names().size()) + 1;
}

// Gives one record the fields of many kinds at once, so the same record can stand for a chat, a
// task or a device.
QJsonObject HostileServer::record(int index)
{
    const QString name = named(index);
    QJsonObject fields;
    for (const QString& key : textKeys())
        fields.insert(key, name);
    for (const QString& key : referenceKeys())
        fields.insert(key, id(0));
    // Equal times mean that sorting by one of them cannot put one record before another; seq,
    // below, tells their order.
    for (const QString& key : timeKeys())
        fields.insert(key, QStringLiteral("2026-12-18T04:57:53.000Z"));
    // The name goes in unescaped, and the link and markdown names hold slashes of their own, so
    // what follows the last slash of a path is not always the whole name.
    for (const QString& key : pathKeys())
        fields.insert(key, HostileText::path(name));
    // The id counts from 0 and seq from 1: record 3 has an id ending in 3 and a seq of 4.
    fields.insert(QStringLiteral("id"), id(index));
    // A place in a list that keeps its order, as a group chat's messages.
    fields.insert(QStringLiteral("seq"), index + 1);
    // From here the values are well formed and alike in every record, so the names and paths are
    // the only untidy part. The cron line means nine o'clock on Mondays.
    fields.insert(QStringLiteral("url"), QStringLiteral("https://example.invalid/page"));
    fields.insert(QStringLiteral("cron"), QStringLiteral("0 9 * * 1"));
    fields.insert(QStringLiteral("timeZone"), QStringLiteral("Europe/Berlin"));
    fields.insert(QStringLiteral("revision"), 1);
    fields.insert(QStringLiteral("enabled"), true);
    fields.insert(QStringLiteral("online"), true);
    fields.insert(QStringLiteral("waiting"), 2);
    fields.insert(QStringLiteral("unread"), 3);
    fields.insert(QStringLiteral("chatCount"), 4);
    fields.insert(QStringLiteral("size"), 2048);
    return fields;
}

// Spreads the names over shared arrays, builds the visual's blocks from those, then the messages,
// and last wraps each message as an entry. It ignores the choice of filled or empty lists;
// answer() decides whether to use it.
QJsonArray HostileServer::transcript()
{
    const QString mixed = HostileText::mixed();
    const QStringList names = HostileText::names();
    QJsonArray each;
    QJsonArray items;
    QJsonArray tabs;
    QJsonArray columns;
    QJsonArray rows;
    // Every name gets one place in each array, so nine names give nine options, items, tabs,
    // columns and rows, and each name also stands on its own, not only inside the mixed text.
    for (const QString& name : names) {
        each.append(name);
        const QJsonObject text{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), name}};
        items.append(QJsonObject{{QStringLiteral("label"), name},
                                 {QStringLiteral("value"), name},
                                 {QStringLiteral("note"), name},
                                 {QStringLiteral("title"), name},
                                 {QStringLiteral("text"), name},
                                 {QStringLiteral("meta"), name}});
        tabs.append(QJsonObject{{QStringLiteral("label"), name},
                                {QStringLiteral("blocks"), QJsonArray{text}}});
        columns.append(QJsonObject{{QStringLiteral("title"), name},
                                   {QStringLiteral("blocks"), QJsonArray{text}}});
        rows.append(QJsonArray{name, name});
    }
    const auto block = [](const QString& type, QJsonObject fields) {
        fields.insert(QStringLiteral("type"), type);
        return fields;
    };
    // Of the three input blocks one is a toggle, one a select, and the last names no kind and has
    // a number as its value.
    const QJsonArray blocks{
        block(QStringLiteral("text"), {{QStringLiteral("text"), mixed}}),
        block(QStringLiteral("callout"),
              {{QStringLiteral("title"), mixed}, {QStringLiteral("text"), mixed}}),
        block(QStringLiteral("stats"), {{QStringLiteral("items"), items}}),
        block(QStringLiteral("table"), {{QStringLiteral("columns"), each},
                                        {QStringLiteral("rows"), rows},
                                        {QStringLiteral("caption"), mixed}}),
        block(QStringLiteral("steps"), {{QStringLiteral("items"), items}}),
        block(QStringLiteral("tabs"), {{QStringLiteral("tabs"), tabs}}),
        block(QStringLiteral("columns"), {{QStringLiteral("columns"), columns}}),
        block(QStringLiteral("input"), {{QStringLiteral("kind"), QStringLiteral("toggle")},
                                        {QStringLiteral("label"), mixed},
                                        {QStringLiteral("unit"), HostileText::ampersand()}}),
        block(QStringLiteral("input"), {{QStringLiteral("kind"), QStringLiteral("select")},
                                        {QStringLiteral("label"), mixed},
                                        {QStringLiteral("options"), each}}),
        block(QStringLiteral("input"),
              {{QStringLiteral("label"), mixed}, {QStringLiteral("value"), 5}}),
        block(QStringLiteral("choices"),
              {{QStringLiteral("prompt"), mixed}, {QStringLiteral("options"), each}}),
        block(QStringLiteral("copy"), {{QStringLiteral("text"), mixed},
                                       {QStringLiteral("label"), HostileText::ampersand()}}),
        block(QStringLiteral("quiz"),
              {{QStringLiteral("questions"),
                QJsonArray{QJsonObject{{QStringLiteral("question"), mixed},
                                       {QStringLiteral("options"), each},
                                       {QStringLiteral("answer"), 0},
                                       {QStringLiteral("explanation"), mixed}}}}}),
    };
    // Wraps a string as a list with one text part, the form in which the assistant and tool
    // messages below carry text; the user's content is a bare string.
    const auto text = [](const QString& shown) {
        return QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                      {QStringLiteral("text"), shown}}};
    };
    // The loop below numbers the entries by their place here, so this is the order of the
    // conversation. The long word is added by hand because mixed() does not contain it.
    const QList<QJsonObject> messages{
        {{QStringLiteral("role"), QStringLiteral("user")},
         {QStringLiteral("content"), names.join(QLatin1Char('\n'))}},
        {{QStringLiteral("role"), QStringLiteral("assistant")},
         {QStringLiteral("content"),
          text(mixed + QStringLiteral("\n\n") + HostileText::longWord() +
               QStringLiteral("\n\n```\n") + mixed + QStringLiteral("\n```\n"))}},
        {{QStringLiteral("role"), QStringLiteral("toolResult")},
         {QStringLiteral("toolName"), mixed},
         {QStringLiteral("toolCallId"), QStringLiteral("call-1")},
         {QStringLiteral("content"), text(mixed)}},
        {{QStringLiteral("role"), QStringLiteral("assistant")},
         {QStringLiteral("content"),
          QJsonArray{QJsonObject{
              {QStringLiteral("type"), QStringLiteral("toolCall")},
              {QStringLiteral("name"), QStringLiteral("show_ui")},
              {QStringLiteral("id"), QStringLiteral("call-2")},
              {QStringLiteral("arguments"), QJsonObject{{QStringLiteral("title"), mixed},
                                                        {QStringLiteral("blocks"), blocks}}}}}}},
    };
    QJsonArray transcript;
    for (qsizetype index = 0; index < messages.size(); ++index) {
        QJsonObject message = messages.at(index);
        // One millisecond apart, so the times rise with the order and no two messages share one.
        message.insert(QStringLiteral("timestamp"), 1766000000000 + index);
        transcript.append(QJsonObject{{QStringLiteral("entryId"), id(int(index))},
                                      {QStringLiteral("message"), message}});
    }
    return transcript;
}

// Builds the answer from general to particular: insert() replaces a key that is already there, so
// the path rules must come after the loops that fill every key. The chat rule wants exactly three
// slashes: /api/chats/x matches, while /api/chats/x/runs does not and keeps the plain list under
// "messages". A path with no rule of its own still gets the general answer.
QJsonObject HostileServer::answer(const QString& path) const
{
    if (path == QLatin1String("/api/auth/me"))
        return {{QStringLiteral("user"), account()}};
    // With empty lists this stays empty, and the entries and work items built from it below are
    // empty too, while the single records stay filled.
    QJsonArray list;
    if (m_lists == Lists::filled)
        for (int index = 0; index < listed(); ++index)
            list.append(record(index));
    QJsonObject answer = single();
    // A status: every feature the screens ask about is on.
    answer.insert(QStringLiteral("team"), true);
    answer.insert(QStringLiteral("work"), true);
    for (const QString& key : listKeys())
        answer.insert(key, list);
    for (const QString& key : objectKeys())
        answer.insert(key, single());
    // A chat's page holds its conversation.
    if (path.startsWith(QLatin1String("/api/chats/")) && path.count(QLatin1Char('/')) == 3 &&
        m_lists == Lists::filled)
        answer.insert(QStringLiteral("messages"), transcript());
    // A library holds files and folders.
    if (path.startsWith(QLatin1String("/api/library")))
        answer.insert(QStringLiteral("entries"),
                      alternating(list, QStringLiteral("kind"), QStringLiteral("file"),
                                  QStringLiteral("folder")));
    // A session's files are a folder of folders and files.
    if (path.startsWith(QLatin1String("/api/voda/sessions/")) &&
        path.endsWith(QLatin1String("/files"))) {
        answer.insert(QStringLiteral("kind"), QStringLiteral("dir"));
        answer.insert(QStringLiteral("entries"),
                      alternating(list, QStringLiteral("type"), QStringLiteral("dir"),
                                  QStringLiteral("file")));
    }
    // A board's columns hold its work: every record queued, with its way to the front.
    if (path.endsWith(QLatin1String("/work-items"))) {
        // The records are copied, then numbered and ranked from 1 in list order, so the tenth has
        // number 10 and priority 10.
        QJsonArray queued;
        for (int index = 0; index < list.size(); ++index) {
            QJsonObject item = list.at(index).toObject();
            item.insert(QStringLiteral("state"), QStringLiteral("queued"));
            item.insert(QStringLiteral("number"), index + 1);
            item.insert(QStringLiteral("priority"), index + 1);
            item.insert(QStringLiteral("can"), QJsonObject{{QStringLiteral("bump"), true}});
            queued.append(item);
        }
        // Replaces the plain list that the loop above put under "columns". With empty lists the
        // board still has its one queued column, with no items in it.
        answer.insert(QStringLiteral("columns"),
                      QJsonArray{QJsonObject{{QStringLiteral("column"), QStringLiteral("queued")},
                                             {QStringLiteral("items"), queued}}});
    }
    return answer;
}
