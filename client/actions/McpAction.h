#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The commands on a stored MCP connection: test it, start its OAuth sign-in, disconnect it or
// remove it; and the status line of a connection.
class McpAction
{
public:
    static McpAction test();
    static McpAction signIn();
    static McpAction disconnect();
    static McpAction remove();

    Change change(const Record& connection) const;

    static QString status(const Record& connection);

    friend bool operator==(const McpAction&, const McpAction&) = default;

private:
    enum class Kind
    {
        Test,
        SignIn,
        Disconnect,
        Remove
    };

    explicit McpAction(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};
