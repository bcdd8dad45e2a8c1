/*
 * Builds the requests that change a group chat, its agent or the person's own settings for it. A
 * factory records the kind and its values, with m_on and m_name shared between several kinds;
 * change() then checks the current records and builds the request. Most kinds are checked against
 * the flags in a "can" object, so a refusal comes before a request exists. Edits of the room and
 * of its agent also carry the revision they were based on, each taken from its own record.
 */
#include "client/actions/RoomChange.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>

using ActionKit::require;

namespace {

constexpr qsizetype maxNameLength = 80;
constexpr qsizetype maxTopicLength = 500;

const QString cannotChange =
    QStringLiteral("Only the chat's creator or the project owner can change this.");

bool isNameCharacter(QStringView cluster)
{
    // A cluster of several UTF-16 units, such as a letter with a combining accent or an emoji, is
    // never a name character.
    if (cluster.size() != 1)
        return false;
    const QChar c = cluster.front();
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// A PATCH guarded by the room's revision.
Change patch(const Record& room, const QString& path, QJsonObject body)
{
    // A room without a usable revision is refused with the same message as a lack of rights, since
    // the guard could not be sent.
    const std::optional<qint64> revision = ActionKit::wholeNumber(room, QStringLiteral("revision"));
    require(revision.has_value(), cannotChange);
    body.insert(QStringLiteral("expectedRevision"), *revision);
    return Change::patch(path, body);
}

Change brake(const QString& path, bool on)
{
    return Change::put(path + QStringLiteral("/brake"), QJsonObject{{QStringLiteral("on"), on}});
}

} // namespace

RoomChange RoomChange::details(std::optional<QString> name, std::optional<QString> topic)
{
    RoomChange change(Kind::Details);
    change.m_name = std::move(name);
    change.m_topic = std::move(topic);
    return change;
}

RoomChange RoomChange::archived(bool archive)
{
    RoomChange change(Kind::Archived);
    change.m_on = archive;
    return change;
}

RoomChange RoomChange::remove(QString confirm)
{
    RoomChange change(Kind::Remove);
    change.m_confirm = std::move(confirm);
    return change;
}

RoomChange RoomChange::mode(std::optional<QString> mode)
{
    RoomChange change(Kind::Mode);
    // The mode's value is kept in m_name, which holds the new title for Details. Absent means no
    // mode of its own, which modeChange() sends as null.
    change.m_name = std::move(mode);
    return change;
}

RoomChange RoomChange::pause(bool pause)
{
    RoomChange change(Kind::Pause);
    change.m_on = pause;
    return change;
}

RoomChange RoomChange::follow(bool follow)
{
    RoomChange change(Kind::Follow);
    change.m_on = follow;
    return change;
}

RoomChange RoomChange::thread(Record message)
{
    RoomChange change(Kind::Thread);
    change.m_message = std::move(message);
    return change;
}

RoomChange RoomChange::restore()
{
    return RoomChange(Kind::Restore);
}

const QList<RoomChange::Mode>& RoomChange::modes()
{
    static const QList<Mode> table{
        {QStringLiteral("off"), QStringLiteral("Off")},
        {QStringLiteral("mention"), QStringLiteral("When tagged")},
        {QStringLiteral("suggest"), QStringLiteral("Suggest first")},
        {QStringLiteral("answer"), QStringLiteral("Participate")},
    };
    return table;
}

// Lower-cases the name, maps other characters to "-", then trims and cuts it. "__Team & Q3!" first
// becomes "__team-q3-" and ends as "team-q3". The result can be empty, as for "!!!", so callers
// must check it.
QString RoomChange::slug(const QString& name)
{
    const QString lower = TextRules::trimmed(name).toLower();
    // One character per user-perceived character, so a letter with an accent becomes one "-".
    QString mapped;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    // toNextBoundary() returns -1 past the end, which ends the loop; for an empty name that
    // happens at once.
    for (qsizetype start = 0, end = finder.toNextBoundary(); end >= 0;
         start = end, end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(lower).mid(start, end - start);
        const QChar c = isNameCharacter(cluster) ? cluster.front() : QLatin1Char('-');
        // A "-" is added only if the last character is not one already, so a run of spaces and
        // signs leaves a single dash. A typed "-" takes the same route.
        if (c != QLatin1Char('-') || !mapped.endsWith(QLatin1Char('-')))
            mapped.append(c);
    }

    qsizetype start = 0;
    while (start < mapped.size() &&
           (mapped.at(start) == QLatin1Char('-') || mapped.at(start) == QLatin1Char('_')))
        ++start;
    // The cut comes after the leading trim, so dropped characters do not use up the 80. The
    // trailing trim must come last because the cut itself can leave a "-" at the end; a trailing
    // "_" stays.
    QString result = mapped.mid(start, maxNameLength);
    while (result.endsWith(QLatin1Char('-')))
        result.chop(1);
    return result;
}

Change RoomChange::change(const Record& room, const Record& agent) const
{
    // Threads are handled first because their path is built from the message's id, not the room's.
    if (m_kind == Kind::Thread)
        return threadChange(room);

    const QString path = QStringLiteral("/api/rooms/") +
                         ActionKit::uuidSegment(room.id(), QStringLiteral("Group unavailable."));
    const Record can = room.object(QStringLiteral("can"));

    switch (m_kind) {
    case Kind::Details:
        return detailsChange(room, path);
    case Kind::Archived:
        require(ActionKit::isTrue(can, QStringLiteral("archive")), cannotChange);
        return patch(room, path, QJsonObject{{QStringLiteral("archived"), m_on}});
    case Kind::Remove:
        return removeChange(room, path);
    case Kind::Mode:
        return modeChange(agent, path);
    case Kind::Pause:
        // Only resuming is checked against the flag; a pause request is built without looking at
        // "can".
        if (!m_on)
            require(ActionKit::isTrue(can, QStringLiteral("brakeOff")),
                    QStringLiteral("The person who paused, the chat's creator or the owner "
                                   "can resume."));
        return brake(path, m_on);
    case Kind::Follow:
        return Change::patch(path + QStringLiteral("/prefs"),
                             QJsonObject{{QStringLiteral("followed"), m_on}});
    case Kind::Restore:
        require(ActionKit::isTrue(can, QStringLiteral("restore")),
                QStringLiteral("Only the project owner can restore it."));
        return Change::post(path + QStringLiteral("/restore"));
    case Kind::Thread:
        break;
    }
    Q_UNREACHABLE();
}

Change RoomChange::threadChange(const Record& room) const
{
    const QString refusal =
        QStringLiteral("Threads start on a message in a group chat you can post in.");
    const QString id = ActionKit::uuidSegment(m_message.id(), refusal);
    // The message must belong to the room passed in, and a room that is itself a thread cannot
    // start another.
    require(m_message.text(QStringLiteral("roomId")) == room.id() &&
                room.text(QStringLiteral("kind")) != QLatin1String("thread") &&
                ActionKit::isTrue(room.object(QStringLiteral("can")), QStringLiteral("post")),
            refusal);
    return Change::post(QStringLiteral("/api/room-messages/") + id + QStringLiteral("/thread"));
}

Change RoomChange::detailsChange(const Record& room, const QString& path) const
{
    // \A and \z tie the pattern to the whole text; a closing $ would also accept a final line
    // break. It turns away the empty result slug() gives for a name without usable characters.
    static const QRegularExpression valid(QStringLiteral("\\A[a-z0-9][a-z0-9_-]{0,79}\\z"));
    QJsonObject body;
    if (m_name) {
        const QString name = slug(*m_name);
        require(valid.match(name).hasMatch(),
                QStringLiteral("Use lower-case letters, digits, - or _."));
        body.insert(QStringLiteral("title"), name);
    }
    // An absent value is left out of the body, but at least one must be present. An empty topic
    // counts as present and is sent.
    require(m_name || m_topic, QStringLiteral("Nothing changed."));
    require(ActionKit::isTrue(room.object(QStringLiteral("can")), QStringLiteral("rename")),
            cannotChange);
    // A topic that is too long is cut to 500 user-perceived characters, not refused, while a name
    // that yields no valid slug is.
    if (m_topic)
        body.insert(QStringLiteral("topic"), TextRules::graphemePrefix(*m_topic, maxTopicLength));
    return patch(room, path, body);
}

Change RoomChange::removeChange(const Record& room, const QString& path) const
{
    require(ActionKit::isTrue(room.object(QStringLiteral("can")), QStringLiteral("delete")),
            QStringLiteral("Only the chat's creator or the project owner can delete it."));
    // A thread is deleted without a typed name, and the confirmation goes out empty.
    QString confirm;
    if (room.text(QStringLiteral("kind")) != QLatin1String("thread")) {
        confirm = room.text(QStringLiteral("title"));
        // The match is exact, including case. Spaces and tabs are removed from the typed name but
        // not from the title, and the title itself is what is sent.
        require(TextRules::trimmedSpacesAndTabs(m_confirm) == confirm,
                QStringLiteral("The name did not match: nothing was deleted."));
    }
    return Change::remove(path, QJsonObject{{QStringLiteral("confirm"), confirm}});
}

Change RoomChange::modeChange(const Record& agent, const QString& path) const
{
    // This is the agent's revision, not the room's, so patch(), which reads the room, cannot be
    // used here.
    const std::optional<qint64> revision =
        ActionKit::wholeNumber(agent, QStringLiteral("revision"));
    require(ActionKit::isTrue(agent.object(QStringLiteral("can")), QStringLiteral("configure")) &&
                revision,
            QStringLiteral("Only the project owner or the chat's creator can change the agent."));
    // An absent mode skips the table check; a given one must equal one of the values in modes().
    if (m_name) {
        const QList<Mode>& table = modes();
        require(std::any_of(table.begin(), table.end(),
                            [&](const Mode& mode) { return mode.value == *m_name; }),
                QStringLiteral("Choose a mode."));
    }
    return Change::patch(
        path + QStringLiteral("/agent"),
        QJsonObject{
            {QStringLiteral("expectedRevision"), *revision},
            {QStringLiteral("mode"), m_name ? QJsonValue(*m_name) : QJsonValue(QJsonValue::Null)}});
}
