/*
 * Decides which chats and inbox items raise a local alert, and remembers what it has seen so that
 * the same event is not reported again. review() reduces chats to state keys through classify(),
 * compares them with the keys of the previous review and then replaces those. Chats are handled
 * before the inbox, because a question can show up in both and the second pass has to know what
 * the first one reported. The JSON functions carry this memory between runs through Preferences.
 */
#include "client/stores/AlertLedger.h"

#include "client/actions/ISOTime.h"
#include "client/api/Record.h"
#include "client/stores/Preferences.h"
#include "client/stores/StoredTime.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

// A QSet has no fixed order; sorting gives equal sets the same JSON text.
QJsonArray sortedArray(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return QJsonArray::fromStringList(list);
}

// Missing and null read as absent; anything but an array of strings spoils the ledger.
bool readOptionalSet(const QJsonObject& object, const QString& key,
                     std::optional<QSet<QString>>& result)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    QSet<QString> set;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return false;
        set.insert(element.toString());
    }
    // Assigned only after every element has passed, so a failed read leaves no partial set.
    result = std::move(set);
    return true;
}

QString inboxTitle(const Record& item)
{
    QString kind = item.text(QStringLiteral("kind"));
    return TextRules::capitalizedWords(kind.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

QString inboxBody(const Record& item)
{
    // Prefers the title of the request, then the item's reason, then the fixed sentence.
    return item.object(QStringLiteral("request"))
        .text(QStringLiteral("title"),
              item.text(QStringLiteral("reason"), QStringLiteral("Open the Inbox to review it.")));
}

} // namespace

// Gives the notice a chat calls for and a key that identifies the occurrence, or nothing when
// there is no reason to alert. Child, managed and archived chats are left out, as are those
// another account created; a chat without a creator passes.
std::optional<AlertLedger::State> AlertLedger::classify(const Record& chat) const
{
    const QString id = chat.id();
    if (id.isEmpty() || !chat.text(QStringLiteral("parentChatId")).isEmpty() || chat.managed() ||
        chat.archived())
        return std::nullopt;
    const QString creator = chat.text(QStringLiteral("creatorId"));
    if (!creator.isEmpty() && creator != m_owner.account)
        return std::nullopt;

    const QString status = chat.text(QStringLiteral("status"));
    // The keys for waiting and failed chats hold no time. A chat that stays in one of these states
    // keeps its key and stays quiet; it can alert again after a review that did not see the key.
    if (status == QLatin1String("needs_input"))
        return State{ChatNotice::waiting, id + QStringLiteral(":needs_input")};
    if (status == QLatin1String("error"))
        return State{ChatNotice::failed, id + QStringLiteral(":error")};
    if (status == QLatin1String("idle") && chat.flag(QStringLiteral("unread"))) {
        // A new reply changes the key, so each reply is reported once.
        const QString at =
            chat.text(QStringLiteral("lastMessageAt"), chat.text(QStringLiteral("updatedAt")));
        return State{ChatNotice::complete, id + QLatin1Char(':') + at};
    }
    return std::nullopt;
}

// The first review, with m_chats unset, records chat keys without reporting them, so a new ledger
// does not announce everything already pending. An unset m_inbox does the same for inbox items,
// except questions from chats in m_asked. For `inbox` and `silenced`, nullopt means unknown and is
// not the same as empty.
QList<LocalAlert> AlertLedger::review(const QList<Record>& chats,
                                      const std::optional<QList<Record>>& inbox,
                                      const std::optional<QSet<QString>>& silenced,
                                      const QDateTime& at)
{
    const QSet<QString> knownInbox = m_inbox.value_or(QSet<QString>{});
    QHash<QString, QStringList> questions;
    if (inbox) {
        for (const Record& item : *inbox) {
            if (item.text(QStringLiteral("kind")) == QLatin1String("question"))
                questions[item.text(QStringLiteral("chatId"))].append(
                    item.text(QStringLiteral("key")));
        }
    }

    QSet<QString> waitingChats;
    QSet<QString> seen;
    QList<LocalAlert> result;
    for (const Record& chat : chats) {
        const std::optional<State> state = classify(chat);
        if (!state)
            continue;
        const QString id = chat.id();
        const bool waiting = state->notice == ChatNotice::waiting;
        // Collected ahead of the tests that skip a chat, so its entry in m_asked survives as long
        // as it waits.
        if (waiting)
            waitingChats.insert(id);

        // Without the list of silenced agents an agent's chat waits, unrecorded, for a review
        // that can tell.
        const QString agent = chat.text(QStringLiteral("agentProfileId"));
        if (!silenced && !agent.isEmpty()) {
            // m_chats is replaced after the loop, so a key known from before has to be carried
            // over or the next complete review would report it again.
            if (m_chats && m_chats->contains(state->key))
                seen.insert(state->key);
            continue;
        }
        // Recorded before the tests below, so a chat skipped for its questions or its silenced
        // agent does not alert later for the same state.
        seen.insert(state->key);
        if (!m_chats || m_chats->contains(state->key))
            continue;

        if (waiting) {
            const QStringList questionKeys = questions.value(id);
            // When the inbox is unknown, a remembered question of this chat is taken as the reason
            // for waiting and the chat stays quiet. For a chat "c1" the prefix is "question:c1:";
            // the closing colon keeps "c12" from matching.
            const QString prefix = QStringLiteral("question:") + id + QLatin1Char(':');
            if (!inbox && std::any_of(knownInbox.begin(), knownInbox.end(),
                                      [&](const QString& key) { return key.startsWith(prefix); }))
                continue;
            // With no question listed, the chat's own state is the only sign that it waits. The
            // time noted here lets a later inbox pass recognise the question behind it.
            if (questionKeys.isEmpty()) {
                m_asked.insert(id, at);
            } else if (std::all_of(questionKeys.begin(), questionKeys.end(),
                                   [&](const QString& key) { return knownInbox.contains(key); })) {
                // All questions of this chat were in the remembered inbox. A single new one is
                // enough to go on to the alert.
                continue;
            }
        }
        if (silenced && silenced->contains(agent))
            continue;
        result.append(
            LocalAlert{QStringLiteral("chat-") + id, chat.title(), state->notice.rawValue(), id});
    }
    // Replaced and not merged, so states that have ended are forgotten. This has to follow the
    // loop, which compares with the old set.
    m_chats = seen;
    m_checked = at;
    m_asked.removeIf([&](QHash<QString, QDateTime>::iterator entry) {
        return !waitingChats.contains(entry.key());
    });

    // m_inbox stays untouched, so the next known inbox is compared with the last one that was
    // really seen.
    if (!inbox)
        return result;

    QSet<QString> alertedChats;
    // Only the chat loop has added alerts so far, and it sets the chat id on each, so the optional
    // can be dereferenced.
    for (const LocalAlert& alert : result)
        alertedChats.insert(*alert.chat);
    QSet<QString> newInbox;
    QSet<QString> answered;
    for (const Record& item : *inbox) {
        const QString key = item.text(QStringLiteral("key"));
        // Skipped items are not recorded either, so an aged item that returns without the flag
        // counts as new.
        if (key.isEmpty() || item.flag(QStringLiteral("aged")))
            continue;
        newInbox.insert(key);
        const QString chatId = item.text(QStringLiteral("chatId"));

        const auto asked = m_asked.constFind(chatId);
        if (item.text(QStringLiteral("kind")) == QLatin1String("question") &&
            asked != m_asked.cend()) {
            // Removal waits until after the loop: other questions of the same chat need the same
            // time, and `asked` still points into m_asked.
            answered.insert(chatId);
            // The chat's own notification already asked for a question made before it.
            const std::optional<QDateTime> created =
                ISOTime::date(item.text(QStringLiteral("createdAt")));
            // If the chat was noted at 10:00, a question created at 9:58 is covered, while one
            // from 10:05 goes on. A creation time that cannot be read does not count as covered.
            if (created && *created <= asked.value())
                continue;
            // Unlike the branch below, an unset m_inbox does not hold the question back here,
            // because m_asked already tells when the chat was found waiting.
            if (m_inbox && m_inbox->contains(key))
                continue;
        } else if (!m_inbox || m_inbox->contains(key)) {
            continue;
        }
        // A chat reported by the first pass gets no second alert for its inbox item.
        if (alertedChats.contains(chatId) ||
            (silenced && silenced->contains(item.text(QStringLiteral("profileId")))))
            continue;
        // An item with a chat shares the id form of the chat alerts, "chat-" and the chat id; one
        // without a chat is identified by its own key.
        result.append(LocalAlert{chatId.isEmpty() ? QStringLiteral("inbox-") + key
                                                  : QStringLiteral("chat-") + chatId,
                                 inboxTitle(item), inboxBody(item),
                                 chatId.isEmpty() ? std::nullopt : std::optional<QString>(chatId)});
    }
    for (const QString& chatId : answered)
        m_asked.remove(chatId);
    // Set after the loop, which needs the previous keys. From now on it has a value even if the
    // inbox was empty, so the next new item can alert.
    m_inbox = newInbox;
    return result;
}

QByteArray AlertLedger::toJson() const
{
    QJsonObject asked;
    for (auto it = m_asked.cbegin(); it != m_asked.cend(); ++it)
        asked.insert(it.key(), StoredTime::toJson(it.value()));
    QJsonObject object{{QStringLiteral("owner"), m_owner.toJson()},
                       {QStringLiteral("asked"), asked}};
    // Left out while unset, because an empty array would read back as a finished review that found
    // nothing, and the next review would then report everything pending.
    if (m_chats)
        object.insert(QStringLiteral("chats"), sortedArray(*m_chats));
    if (m_inbox)
        object.insert(QStringLiteral("inbox"), sortedArray(*m_inbox));
    if (m_checked)
        object.insert(QStringLiteral("checked"), StoredTime::toJson(*m_checked));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reads all or nothing: a malformed member gives nullopt and no partly filled ledger. "owner" and
// "asked" are required, while "chats", "inbox" and "checked" may be missing or null.
std::optional<AlertLedger> AlertLedger::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<SignIn> owner = SignIn::fromJson(object.value(QStringLiteral("owner")));
    const QJsonValue asked = object.value(QStringLiteral("asked"));
    if (!owner || !asked.isObject())
        return std::nullopt;

    AlertLedger ledger(*owner);
    const QJsonObject askedObject = asked.toObject();
    for (auto it = askedObject.begin(); it != askedObject.end(); ++it) {
        const std::optional<QDateTime> time = StoredTime::fromJson(it.value());
        if (!time)
            return std::nullopt;
        ledger.m_asked.insert(it.key(), *time);
    }
    if (!readOptionalSet(object, QStringLiteral("chats"), ledger.m_chats) ||
        !readOptionalSet(object, QStringLiteral("inbox"), ledger.m_inbox))
        return std::nullopt;
    const QJsonValue checked = object.value(QStringLiteral("checked"));
    if (!checked.isUndefined() && !checked.isNull()) {
        ledger.m_checked = StoredTime::fromJson(checked);
        if (!ledger.m_checked)
            return std::nullopt;
    }
    return ledger;
}

std::optional<AlertLedger> AlertLedger::stored(const Preferences& preferences)
{
    // A missing setting and an unreadable one both give nullopt, so the result does not tell them
    // apart.
    const QVariant value = preferences.value(settingsKey());
    if (!value.isValid())
        return std::nullopt;
    return fromJson(value.toString().toUtf8());
}

bool AlertLedger::store(Preferences& preferences) const
{
    return preferences.setValue(settingsKey(), QString::fromUtf8(toJson()));
}

QString AlertLedger::settingsKey()
{
    // The key does not depend on the account, so storing a ledger replaces that of any other
    // sign-in; the owner inside tells whose it is.
    return QStringLiteral("background-alerts");
}
