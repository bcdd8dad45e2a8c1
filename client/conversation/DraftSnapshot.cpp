/*
 * Stores the unsent text drafts of one sign-in as compact JSON and reads them back. The
 * constructor filters the live drafts and reduces each kept one to a SavedDraft, encoded() writes
 * those entries, decoded() parses them, and restore() turns them into live drafts again for a
 * matching sign-in. Reading is all or nothing: the small readers throw Unreadable, and decoded()
 * turns that into an empty result. entryObject() and readEntry() must stay in step, since a key or
 * type changed in one makes the other lose or refuse data.
 */
#include "client/conversation/DraftSnapshot.h"

#include "client/api/Origin.h"
#include "client/api/JsonInteger.h"
#include "client/text/TextRules.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A value of the wrong type anywhere makes the whole snapshot unreadable.
struct Unreadable
{};

// A missing key yields an undefined value, which is not a string, so absence and a wrong type fail
// the same way. An empty string is accepted.
QString requiredText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw Unreadable{};
    return value.toString();
}

// There is no conversion from other types: a stored 1 or "true" throws instead of counting as
// true.
bool requiredFlag(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        throw Unreadable{};
    return value.toBool();
}

// Absent and null both read as nothing.
bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<QString> optionalText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        throw Unreadable{};
    return value.toString();
}

// A fraction such as 3.5, or a number beyond 64 bits, throws instead of being rounded, because a
// rounded revision could match the wrong controller state later.
std::optional<qint64> optionalInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    const auto whole = jsonInteger(value);
    if (!whole)
        throw Unreadable{};
    return whole;
}

std::optional<bool> optionalFlag(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isBool())
        throw Unreadable{};
    return value.toBool();
}

// Keys not listed here are ignored, so an entry with extra fields still loads.
SavedDraft readEntry(const QJsonValue& value)
{
    if (!value.isObject())
        throw Unreadable{};
    const QJsonObject object = value.toObject();
    SavedDraft saved;
    saved.text = requiredText(object, "text");
    saved.key = requiredText(object, "key");
    saved.revision = optionalInteger(object, "revision");
    saved.followUp = requiredFlag(object, "followUp");
    saved.attempt = optionalText(object, "attempt");
    saved.held = optionalText(object, "held");
    saved.unresolved = optionalText(object, "unresolved");
    saved.conflict = optionalFlag(object, "conflict");
    return saved;
}

QJsonObject entryObject(const SavedDraft& saved)
{
    QJsonObject object{{QStringLiteral("text"), saved.text},
                       {QStringLiteral("key"), saved.key},
                       {QStringLiteral("followUp"), saved.followUp}};
    // Unset fields are omitted, not written as null. An attempt of "" is still written, because it
    // means the message was posted without a behavior, while an absent one means no post is
    // recorded.
    if (saved.revision)
        object.insert(QStringLiteral("revision"), *saved.revision);
    if (saved.attempt)
        object.insert(QStringLiteral("attempt"), *saved.attempt);
    if (saved.held)
        object.insert(QStringLiteral("held"), *saved.held);
    if (saved.unresolved)
        object.insert(QStringLiteral("unresolved"), *saved.unresolved);
    if (saved.conflict)
        object.insert(QStringLiteral("conflict"), *saved.conflict);
    return object;
}

// Held text is copied but held files are not, so a draft waiting with both comes back with the
// text alone.
SavedDraft saved(const PromptDraft& draft)
{
    SavedDraft entry;
    entry.text = draft.text;
    entry.key = draft.key;
    entry.revision = draft.revision;
    entry.followUp = draft.followUp;
    entry.attempt = draft.attempt;
    // Empty held text and a false conflict are stored as absent; PromptDraft::restoring maps both
    // back to the same values.
    if (!draft.heldText.isEmpty())
        entry.held = draft.heldText;
    entry.unresolved = draft.unresolved;
    if (draft.conflict)
        entry.conflict = true;
    return entry;
}

} // namespace

DraftSnapshot::DraftSnapshot(const Origin& origin, QString user, QString client,
                             const QHash<QString, PromptDraft>& drafts)
    : m_origin(origin.text()), m_user(std::move(user)), m_client(std::move(client))
{
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
        const PromptDraft& draft = it.value();
        // Blankness is judged on a trimmed copy; the text that gets stored keeps its surrounding
        // blanks.
        if (TextRules::trimmed(draft.text).isEmpty() || !draft.files.isEmpty())
            continue;
        m_entries.insert(it.key(), saved(draft));
    }
}

std::optional<QHash<QString, PromptDraft>>
DraftSnapshot::restore(const Origin& origin, const QString& user, const QString& client) const
{
    // A mismatch gives no result at all, while a matching sign-in without usable entries gives an
    // empty hash, so a caller can tell the two apart.
    if (m_origin != origin.text() || m_user != user || m_client != client)
        return std::nullopt;
    // The stored user and client equal the arguments by now, so testing the arguments covers both
    // sides.
    if (user.isEmpty() || client.isEmpty())
        return std::nullopt;
    QHash<QString, PromptDraft> drafts;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // The UUID test applies to the message key inside the entry, not to the chat id that
        // indexes it.
        if (TextRules::isUuid(it->key))
            drafts.insert(it.key(), PromptDraft::restoring(*it));
    }
    return drafts;
}

QByteArray DraftSnapshot::encoded() const
{
    QJsonObject entries;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        entries.insert(it.key(), entryObject(*it));
    const QJsonObject root{{QStringLiteral("origin"), m_origin},
                           {QStringLiteral("user"), m_user},
                           {QStringLiteral("client"), m_client},
                           {QStringLiteral("entries"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<DraftSnapshot> DraftSnapshot::decoded(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    try {
        DraftSnapshot snapshot;
        snapshot.m_origin = requiredText(root, "origin");
        snapshot.m_user = requiredText(root, "user");
        snapshot.m_client = requiredText(root, "client");
        const QJsonValue entries = root.value(QLatin1String("entries"));
        // A missing "entries" is undefined and therefore refused too; an empty object is a valid
        // snapshot with no drafts.
        if (!entries.isObject())
            return std::nullopt;
        const QJsonObject byChat = entries.toObject();
        // One unreadable entry throws out of this loop and discards the entries already read, so a
        // partial snapshot is not returned.
        for (auto it = byChat.begin(); it != byChat.end(); ++it)
            snapshot.m_entries.insert(it.key(), readEntry(it.value()));
        return snapshot;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}
