/*
 * Turns the account's changed signal into one signal per real flip of the flag; m_open is updated
 * before either signal, so slots read the new state.
 */
#include "app/admin/AdminOnly.h"

#include "app/admin/AdminAccount.h"

AdminOnly::AdminOnly(std::shared_ptr<AdminAccount> account, QObject* parent)
    : QObject(parent), m_account(std::move(account)), m_open(m_account->isAdmin())
{
    connect(m_account.get(), &AdminAccount::changed, this, &AdminOnly::reread);
}

void AdminOnly::reread()
{
    const bool open = m_account->isAdmin();
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged();
    if (!open)
        Q_EMIT dismiss();
}
