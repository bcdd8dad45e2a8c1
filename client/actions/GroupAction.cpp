/*
 * Builds the requests a person can make on a group room and its messages. The factories store the
 * input, and change() checks it against the room as last loaded and the signed-in account, then
 * builds the request or hands a new message to post(). Rights come from the room's "can" object,
 * while message paths go through messagePath(), which ties the message to the room. Pin and
 * archive are toggles: the loaded state decides which direction is sent.
 */
#include "client/actions/GroupAction.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QJsonArray>

using ActionKit::require;

namespace {

// The server's limit is in UTF-16 code units, not characters.
constexpr qsizetype maxTextUnits = 16'000;

const QString messagesBase = QStringLiteral("/api/room-messages/");

// The path of a message the person acts on: one of this room's, still there, and not posted by
// the system itself.
QString messagePath(const Record& message, const Record& room)
{
    // One text covers a message from another room, a malformed id, a deleted message and a service
    // message.
    const QString unavailable = QStringLiteral("This message is unavailable.");
    require(message.text(QStringLiteral("roomId")) == room.id(), unavailable);
    const QString id = ActionKit::uuidSegment(message.id(), unavailable);
    require(message.text(QStringLiteral("deletedAt")).isEmpty() &&
                message.text(QStringLiteral("senderKind")) != QLatin1String("service"),
            unavailable);
    return messagesBase + id;
}

// A text to post, sent exactly as typed.
QString checked(const QString& text, bool attachment, const Record& can)
{
    // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane uses 2 of
    // the 16,000. Trimming serves only the test for blank text, which an attachment makes
    // acceptable; the text itself is returned untrimmed.
    require(ActionKit::isTrue(can, QStringLiteral("post")) && text.size() <= maxTextUnits &&
                (attachment || !TextRules::trimmed(text).isEmpty()),
            QStringLiteral("Check your message and posting permissions."));
    return text;
}

void requireOwnPost(const Record& message, const QString& account)
{
    // The id counts only together with the kind "person", so a sender of another kind with the
    // same id does not pass as the account.
    require(message.text(QStringLiteral("senderKind")) == QLatin1String("person") &&
                message.text(QStringLiteral("senderId")) == account,
            QStringLiteral("You can only change your own posts."));
}

bool isLevel(const QString& level)
{
    return level == QLatin1String("off") || level == QLatin1String("mentions") ||
           level == QLatin1String("all");
}

} // namespace

GroupAction GroupAction::message(QString text, std::optional<Record> reply,
                                 std::optional<Record> file, QString key)
{
    GroupAction action(Kind::Message);
    action.m_text = std::move(text);
    action.m_reply = std::move(reply);
    action.m_file = std::move(file);
    action.m_key = std::move(key);
    return action;
}

GroupAction GroupAction::edit(Record message, QString text)
{
    GroupAction action(Kind::Edit);
    action.m_message = std::move(message);
    action.m_text = std::move(text);
    return action;
}

GroupAction GroupAction::remove(Record message)
{
    GroupAction action(Kind::Remove);
    action.m_message = std::move(message);
    return action;
}

GroupAction GroupAction::pin(Record message)
{
    GroupAction action(Kind::Pin);
    action.m_message = std::move(message);
    return action;
}

GroupAction GroupAction::notifications(QString level)
{
    GroupAction action(Kind::Notifications);
    action.m_text = std::move(level);
    return action;
}

GroupAction GroupAction::archive()
{
    return GroupAction(Kind::Archive);
}

Change GroupAction::change(const Record& room, const QString& account) const
{
    const Record can = room.object(QStringLiteral("can"));
    const QString choose = QStringLiteral("Choose a group chat.");
    const QString roomPath =
        QStringLiteral("/api/rooms/") + ActionKit::uuidSegment(room.id(), choose);
    // Without this, an empty account would equal the empty senderId or uploaderId of an incomplete
    // record in the ownership checks below.
    require(!account.isEmpty(), choose);

    switch (m_kind) {
    case Kind::Message:
        return post(room, roomPath, account);
    case Kind::Edit: {
        // Ownership is checked before the path, so someone else's post gets the ownership text
        // even when it is also deleted.
        requireOwnPost(m_message, account);
        const QString path = messagePath(m_message, room);
        // Files already on the message let its text be edited down to nothing; without them a
        // blank text is refused. The edit also needs the "post" right, through checked().
        const bool attached =
            !m_message.fields().value(QStringLiteral("files")).toArray().isEmpty();
        return Change::patch(path,
                             QJsonObject{{QStringLiteral("body"), checked(m_text, attached, can)}});
    }
    case Kind::Remove:
        // Unlike an edit, a deletion does not ask for the "post" right, so people can delete their
        // own posts where they may no longer write.
        requireOwnPost(m_message, account);
        return Change::remove(messagePath(m_message, room));
    case Kind::Pin: {
        require(ActionKit::isTrue(can, QStringLiteral("pin")),
                QStringLiteral("You cannot change pins here."));
        const QString path = messagePath(m_message, room) + QStringLiteral("/pin");
        // The direction follows the message as it was when pin() stored it, not its state on the
        // server now. A pinned message gets a delete, any other a put.
        if (ActionKit::isTrue(m_message, QStringLiteral("pinned")))
            return Change::remove(path);
        return Change::put(path, QJsonObject{{QStringLiteral("agentContext"), false}});
    }
    case Kind::Notifications:
        require(isLevel(m_text), QStringLiteral("Choose a notification level."));
        return Change::patch(roomPath + QStringLiteral("/prefs"),
                             QJsonObject{{QStringLiteral("level"), m_text}});
    case Kind::Archive: {
        const std::optional<qint64> revision =
            ActionKit::wholeNumber(room, QStringLiteral("revision"));
        // A missing revision is refused here, not replaced by a default, and this check is what
        // makes the dereference below valid.
        require(ActionKit::isTrue(can, QStringLiteral("archive")) && revision,
                QStringLiteral("Reload this group and check permissions."));
        // An empty archivedAt means the room is active, so archived is sent as true; a filled one
        // sends false and unarchives it.
        return Change::patch(roomPath,
                             QJsonObject{{QStringLiteral("expectedRevision"), *revision},
                                         {QStringLiteral("archived"),
                                          room.text(QStringLiteral("archivedAt")).isEmpty()}});
    }
    }
    Q_UNREACHABLE();
}

Change GroupAction::post(const Record& room, const QString& roomPath, const QString& account) const
{
    // The key is passed through unchanged as requestKey, so posting the same action again repeats
    // the same key.
    require(!m_key.isEmpty(), QStringLiteral("Start a new message."));
    QJsonObject body{{QStringLiteral("body"),
                      checked(m_text, m_file.has_value(), room.object(QStringLiteral("can")))},
                     {QStringLiteral("requestKey"), m_key}};
    if (m_reply) {
        // The answered message must be one the person could act on.
        messagePath(*m_reply, room);
        body.insert(QStringLiteral("replyToId"), m_reply->id());
    }
    if (m_file) {
        // The file must be staged in this very room by this account. A file uploaded in another
        // room, or by someone else, is refused before the request is built.
        require(m_file->text(QStringLiteral("roomId")) == room.id() &&
                    TextRules::isUuid(m_file->id()) &&
                    m_file->text(QStringLiteral("state")) == QLatin1String("staged") &&
                    m_file->text(QStringLiteral("uploaderId")) == account,
                QStringLiteral("Attach the file again in this group."));
        body.insert(QStringLiteral("fileIds"), QJsonArray{m_file->id()});
    }
    return Change::post(roomPath + QStringLiteral("/messages"), body);
}
