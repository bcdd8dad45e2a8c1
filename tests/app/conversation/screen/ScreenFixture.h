/*
 * Supplies JSON records for a chat, its computer, folder, controller and history, and a fixture
 * that writes them into a workspace and opens a conversation screen over it. The builders agree on
 * fixed ids: the chat's execution names d1 and f1, which device() and folder() carry. A test
 * usually adjusts a record, calls listDriveable() if the session is to be driven, then open(), and
 * later changes state through relist() or showHistory(). Those two write to the workspace and
 * leave the screen object in place.
 */
#pragma once

#include "app/conversation/ChatSheets.h"
#include "app/conversation/ConversationView.h"
#include "tests/app/WorkspaceFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

// Builders of the records the conversation screen reads.
namespace ScreenRecords {

// A chat of a Voda session on computer d1 in folder f1 that this application can drive
// once listDriveable() ran.
inline QJsonObject vodaChat(const QString& id = QStringLiteral("c1"))
{
    // The device and workspace ids must match those of device() and folder(), or the chat points
    // at a computer or folder that listDriveable() doesn't list.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("Voda work")},
            {QStringLiteral("execution"),
             QJsonObject{{QStringLiteral("kind"), QStringLiteral("device")},
                         {QStringLiteral("deviceId"), QStringLiteral("d1")},
                         {QStringLiteral("workspaceId"), QStringLiteral("f1")},
                         {QStringLiteral("connection"), QStringLiteral("online")},
                         {QStringLiteral("controllerRevision"), 3}}}};
}

// `online` is separate from the chat's own "connection" value; a test of an offline computer may
// need to change both.
inline QJsonObject device(bool online = true)
{
    return {{QStringLiteral("id"), QStringLiteral("d1")},
            {QStringLiteral("name"), QStringLiteral("Studio")},
            {QStringLiteral("online"), online},
            {QStringLiteral("appleControl"), true}};
}

inline QJsonObject folder(bool appControl = true)
{
    return {{QStringLiteral("id"), QStringLiteral("f1")},
            {QStringLiteral("name"), QStringLiteral("site")},
            {QStringLiteral("appControl"), appControl}};
}

// A null string leaves its key out altogether, which lets a test build a controller lacking a kind
// or an id; QString() is null, a literal is not.
inline QJsonObject controllerOf(const QString& kind, const QString& id)
{
    QJsonObject controller;
    if (!kind.isNull())
        controller.insert(QStringLiteral("kind"), kind);
    if (!id.isNull())
        controller.insert(QStringLiteral("id"), id);
    return controller;
}

// An undefined value removes the key, while a JSON null is stored as a value. A chat without an
// execution object gains one, even when the key is only being removed.
inline void setExecution(QJsonObject& chat, const QString& key, const QJsonValue& value)
{
    QJsonObject execution = chat.value(QStringLiteral("execution")).toObject();
    if (value.isUndefined())
        execution.remove(key);
    else
        execution.insert(key, value);
    // value() returned a copy, so the edited object has to be put back for the chat to change.
    chat.insert(QStringLiteral("execution"), execution);
}

// This application as a session's controller.
inline QJsonObject me()
{
    return controllerOf(QStringLiteral("macos"), QStringLiteral("client-1"));
}

// A history message as the server sends it; its post id is role + ":" + timestamp.
inline QJsonObject entry(const QString& role, const QString& text, qint64 timestamp)
{
    // For example, entry("user", "hi", 100) has the entry id e100 and the post id user:100.
    // Entries with equal timestamps share an entry id whatever their roles, so give each its own.
    return {{QStringLiteral("entryId"), QStringLiteral("e%1").arg(timestamp)},
            {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), role},
                                                    {QStringLiteral("content"), text},
                                                    {QStringLiteral("timestamp"), timestamp}}}};
}

inline QJsonObject question(const QString& id)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("method"), QStringLiteral("confirm")},
            {QStringLiteral("title"), QStringLiteral("Run the migration?")},
            {QStringLiteral("message"), QStringLiteral("It changes 3 tables.")}};
}

// Meant as the `run` argument of showHistory(), to show a running chat that waits for an answer.
inline QJsonObject runWithQuestion(const QString& id)
{
    return {{QStringLiteral("running"), true},
            {QStringLiteral("pendingUi"), QJsonArray{question(id)}}};
}

} // namespace ScreenRecords

// A workspace with one chat and its conversation screen.
class ScreenFixture : public WorkspaceFixture
{
protected:
    // Uses the builders' defaults, an online computer and a folder with app control on.
    void listDriveable()
    {
        using namespace ScreenRecords;
        PartWrites::setVodaEnabled(*workspace, true);
        PartWrites::setDevices(*workspace, {Record(device())});
        PartWrites::setFolders(*workspace, {Record(folder())});
    }

    // Lists the chat and opens its screen.
    ConversationView& open(const QJsonObject& chat)
    {
        // Listed before the screen is built, since the screen is given the chat's id and not its
        // record.
        PartWrites::setChats(*workspace, {Record(chat)});
        screen = std::make_unique<ConversationView>(ChatParts::of(*workspace), sheets,
                                                    chat.value(QStringLiteral("id")).toString());
        return *screen;
    }

    // Writes a changed record under an open screen; keep the id the same, as the screen was opened
    // with it.
    void relist(const QJsonObject& chat) { PartWrites::setChats(*workspace, {Record(chat)}); }

    // Shows these history messages (and the run state) as the open chat's transcript.
    void showHistory(const QJsonArray& messages, const QJsonObject& run = {}, bool older = false)
    {
        // Each call starts from an empty transcript, so the messages passed replace earlier
        // history instead of adding to it.
        Transcript transcript;
        QJsonObject page{{QStringLiteral("messages"), messages}, {QStringLiteral("older"), older}};
        // With no run state the key is absent from the page, rather than present as an empty
        // object.
        if (!run.isEmpty())
            page.insert(QStringLiteral("run"), run);
        transcript.page(Record(page), false, true);
        PartWrites::setTimeline(*workspace, transcript);
    }

    // Declared before the screen that is given a reference to it, so the screen is destroyed
    // first.
    ChatSheets sheets{*workspace};
    std::unique_ptr<ConversationView> screen;
};
