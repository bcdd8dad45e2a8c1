/*
 * Merges three controller signals into one changed signal and otherwise answers from the
 * controller at the moment of the call. No copy is kept that could go stale, but the controller
 * must outlive this object, which holds it by reference.
 */
#include "app/thismac/ThisMacMenu.h"

#include "app/thismac/ThisMac.h"
#include "app/thismac/ThisMacMenuIcon.h"
#include "app/thismac/ThisMacSummary.h"
#include "host/voda/HostThread.h"

ThisMacMenu::ThisMacMenu(ThisMac& mac, QObject* parent) : QObject(parent), m_mac(mac)
{
    connect(&mac, &ThisMac::stateChanged, this, &ThisMacMenu::changed);
    connect(&mac, &ThisMac::statusChanged, this, &ThisMacMenu::changed);
    connect(&mac, &ThisMac::unreadableChanged, this, &ThisMacMenu::changed);
}

QStringList ThisMacMenu::lines() const
{
    return thisMacSummary(m_mac);
}

bool ThisMacMenu::canStopAll() const
{
    return m_mac.canStopAll();
}

void ThisMacMenu::stopAll()
{
    m_mac.stopAll();
}

QString ThisMacMenu::icon() const
{
    return thisMacMenuIcon(m_mac.accepted(), m_mac.status().online, m_mac.running());
}
