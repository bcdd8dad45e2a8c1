/*
 * Answers two yes-or-no questions from the fields of a chat record, without changing it.
 */
#include "app/projects/ProjectChats.h"

#include "client/api/Record.h"

namespace ProjectChats {

bool inProject(const Record& chat, const QString& project)
{
    return chat.text(QStringLiteral("projectId")) == project;
}

bool coordinates(const Record& chat)
{
    const QString role = chat.text(QStringLiteral("agentRole"));
    // A stated role decides alone: "worker" gives false even for a chat that is its own root.
    if (!role.isEmpty())
        return role == QLatin1String("coordinator");
    const QString root = chat.text(QStringLiteral("rootChatId"));
    // An empty root never counts, even when the chat's id is empty too.
    return !root.isEmpty() && root == chat.id() && !chat.flag(QStringLiteral("rururLead"));
}

} // namespace ProjectChats
