#pragma once

#include "client/conversation/ChatNotice.h"
#include "client/stores/LocalAlert.h"
#include "client/stores/SignIn.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

class Preferences;
class Record;

// What the background check has already told the person about, for one sign-in, so that each
// chat state and each Inbox item is reported at most once. The first review only takes stock.
class AlertLedger
{
public:
    explicit AlertLedger(SignIn owner) : m_owner(std::move(owner)) {}

    // The notifications to post for the account's chats and Inbox items, chats first.
    // `inbox` is absent when the Inbox could not be read; `silenced` (the agents whose work
    // must not alert) is absent when that list is unknown.
    QList<LocalAlert> review(const QList<Record>& chats, const std::optional<QList<Record>>& inbox,
                             const std::optional<QSet<QString>>& silenced, const QDateTime& at);

    const SignIn& owner() const { return m_owner; }
    // Chat-state keys seen; absent until the first review.
    const std::optional<QSet<QString>>& chats() const { return m_chats; }
    // Inbox keys seen; absent until a review received Inbox items.
    const std::optional<QSet<QString>>& inbox() const { return m_inbox; }
    // Chats asked about before their question was known, with the time of that review.
    const QHash<QString, QDateTime>& asked() const { return m_asked; }
    const std::optional<QDateTime>& checked() const { return m_checked; }

    QByteArray toJson() const;
    // Nothing unless "owner" and "asked" are there and every key present has its type.
    static std::optional<AlertLedger> fromJson(const QByteArray& json);

    // The ledger under "background-alerts", when one is stored and readable.
    static std::optional<AlertLedger> stored(const Preferences& preferences);
    // Whether it was saved.
    bool store(Preferences& preferences) const;
    static QString settingsKey();

    friend bool operator==(const AlertLedger&, const AlertLedger&) = default;

private:
    struct State
    {
        ChatNotice notice;
        QString key;
    };
    std::optional<State> classify(const Record& chat) const;

    SignIn m_owner;
    std::optional<QSet<QString>> m_chats;
    std::optional<QSet<QString>> m_inbox;
    QHash<QString, QDateTime> m_asked;
    std::optional<QDateTime> m_checked;
};
