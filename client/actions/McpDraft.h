#pragma once

#include "client/api/Change.h"

#include <QString>
#include <optional>

class Record;

// The editable form of one MCP server connection. Secrets (the bearer token, the client secret
// and the header values) are write-only: they are never filled from the server, and an empty
// field keeps what the server holds only while the address stays the same.
struct McpDraft
{
    // What the server keeps when the corresponding field is left empty.
    struct Kept
    {
        bool secret = false;
        bool headers = false;

        friend bool operator==(const Kept&, const Kept&) = default;
    };

    McpDraft() = default;
    // A draft for editing a stored connection.
    explicit McpDraft(const Record& connection);

    QString name;
    QString url;
    // "http" or "sse".
    QString transport = QStringLiteral("http");
    // "oauth", "token" or "none".
    QString auth = QStringLiteral("oauth");
    QString token;
    QString clientId;
    QString clientSecret;
    QString scope;
    // Custom request headers as the text of a JSON object.
    QString headers;
    bool allowLan = false;

    // `editing` is the stored connection being edited, none for a new one.
    bool sameAddress(const std::optional<Record>& editing) const;
    Kept keeps(const std::optional<Record>& editing) const;
    Change change(const std::optional<Record>& editing) const;

    friend bool operator==(const McpDraft&, const McpDraft&) = default;
};
