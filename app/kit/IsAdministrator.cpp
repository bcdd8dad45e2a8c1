/*
 * Answers from a single flag of the account record, read afresh on each call.
 */
#include "app/kit/IsAdministrator.h"

#include "client/api/Record.h"

bool isAdministrator(const Record& account)
{
    return account.flag(QStringLiteral("isAdmin"));
}
