/*
 * Decides ownership from the project's role and owner id, checked against the account's own id.
 */
#include "app/projects/ProjectOwner.h"

#include "client/api/Record.h"

bool ownsProject(const Record& project, const Record& account)
{
    // An empty id is refused, as it would otherwise equal an owner id that is empty too.
    const QString id = account.id();
    return project.text(QStringLiteral("role")) == QLatin1String("owner") && !id.isEmpty() &&
           project.text(QStringLiteral("ownerId")) == id;
}
