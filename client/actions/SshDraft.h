#pragma once

#include "client/api/Change.h"

#include <QString>
#include <optional>

class Record;

// The editable form of one SSH connection of a Git key.
struct SshDraft
{
    SshDraft() = default;
    // A draft for editing a stored connection.
    explicit SshDraft(const Record& connection);

    QString alias;
    QString host;
    QString port = QStringLiteral("22");
    QString user = QStringLiteral("git");
    // Another connection of the key to jump through; empty for none.
    QString jumpID;
    // Pinned host keys, one "type key" per line.
    QString hostKeys;
    QString note;
    // Trust the host key offered on first use; pinned keys switch it off.
    bool trustFirst = false;

    // `key` owns the connection; `editing` is the stored connection, none for a new one.
    Change change(const Record& key, const std::optional<Record>& editing) const;

    friend bool operator==(const SshDraft&, const SshDraft&) = default;
};
