#pragma once

#include "client/conversation/PromptDraft.h"
#include "client/conversation/SavedDraft.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

class Origin;

// The text drafts of one sign-in as they are stored between launches. Other builds read the
// JSON too, so its keys and types stay exactly as written here.
class DraftSnapshot
{
public:
    // Drafts with files, or with nothing but blanks, are left out; held files never persist.
    DraftSnapshot(const Origin& origin, QString user, QString client,
                  const QHash<QString, PromptDraft>& drafts);

    // The drafts by chat id, only for the same server, user and client, and never for an empty
    // user or client. Entries whose key is not a UUID are dropped.
    std::optional<QHash<QString, PromptDraft>> restore(const Origin& origin, const QString& user,
                                                       const QString& client) const;

    QByteArray encoded() const;
    // Nothing when a required key is missing or any value has the wrong type.
    static std::optional<DraftSnapshot> decoded(const QByteArray& data);

    const QString& origin() const { return m_origin; }
    const QString& user() const { return m_user; }
    const QString& client() const { return m_client; }
    const QMap<QString, SavedDraft>& entries() const { return m_entries; }

    friend bool operator==(const DraftSnapshot&, const DraftSnapshot&) = default;

private:
    DraftSnapshot() = default;

    QString m_origin;
    QString m_user;
    QString m_client;
    QMap<QString, SavedDraft> m_entries;
};
