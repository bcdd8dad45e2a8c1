#pragma once

#include "client/conversation/Message.h"
#include "client/conversation/VodaChange.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace VelquarinClient {

// A coding session of the offline sample workspace: a branch, a suggested change and a short
// conversation. Named apart from the host's agent sessions by its namespace.
struct Session
{
    QUuid id;
    QString title;
    QString branch;
    std::optional<VodaChange> change;
    QList<Message> messages;
    QString draft;
};

} // namespace VelquarinClient
