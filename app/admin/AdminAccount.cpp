/*
 * Reads and writes the account record through two callbacks and keeps no copy, so isAdmin(), id()
 * and revokeOn() each see what the reader returns at that moment.
 */
#include "app/admin/AdminAccount.h"

#include "app/kit/IsAdministrator.h"
#include "client/api/VudiError.h"

AdminAccount::AdminAccount(std::function<Record()> read, std::function<void(Record)> write,
                           AccountRefresh::Read refresh, QObject* parent)
    : QObject(parent), m_read(std::move(read)), m_write(std::move(write)),
      m_refresh(std::move(refresh))
{}

bool AdminAccount::isAdmin() const
{
    return isAdministrator(account());
}

QString AdminAccount::id() const
{
    return account().text(QStringLiteral("id"));
}

void AdminAccount::revokeOn(const std::exception_ptr& failure)
{
    // Rethrowing a null pointer is undefined behaviour.
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const VudiError& error) {
        // Writes back the record as read now, with the flag off; a 500, say, writes nothing.
        if (error.status() == 403)
            m_write(account().merging({{QStringLiteral("isAdmin"), false}}));
    } catch (...) {
    }
}
