#pragma once

#include "client/actions/GroupFeed.h"
#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <optional>

// How one message of a group conversation reads: which form its row takes and the texts it
// shows. Only the loaded messages are looked at; nothing is requested.
namespace MessageRow {

enum class Form
{
    deleted,
    service,
    normal,
};

Form form(const Record& message);
// A service message's event, "member_joined" as "Member Joined".
QString serviceText(const Record& message);
QString sender(const Record& message);
// The quoted line of a reply: the loaded message's body, else "Earlier post". None when the
// message answers nothing.
std::optional<QString> quote(const Record& message, const GroupFeed& loaded);
QString fileLabel(const Record& file);
// The name the save dialog proposes: the last path component of the file's name.
QString saveName(const Record& file);

} // namespace MessageRow
