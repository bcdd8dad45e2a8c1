/*
 * Creates the shared turn chain and pending changes, and cancels the token that waiting folder
 * operations check on resuming.
 */
#include "host/voda/folders/RegisteredFolders.h"

#include "host/link/TurnQueue.h"

RegisteredFolders::RegisteredFolders(FolderHost& host)
    : m_host(host), m_pending(host), m_chain(std::make_shared<TurnQueue>())
{}

RegisteredFolders::~RegisteredFolders()
{
    m_closing.cancel();
}

QCoro::Task<std::optional<QString>> RegisteredFolders::flush()
{
    return m_pending.flush();
}
