/*
 * Checks how Qt's reachability and transport medium are turned into a usable flag and a list of
 * interface names, and that a started path reports itself without any change in the network. The
 * first two tests call static functions, while the last needs a running event loop.
 */
#include "platform/SystemNetworkPath.h"

#include "tests/support/WaitUntil.h"

#include <gmock/gmock.h>

namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

TEST(SystemNetworkPath, CountsEverythingButDisconnectedAsUsable)
{
    EXPECT_FALSE(SystemNetworkPath::satisfied(Reachability::Disconnected));
    // Unknown counts as usable, so a system that cannot tell its state is not taken for offline.
    for (Reachability reachability :
         {Reachability::Unknown, Reachability::Local, Reachability::Site, Reachability::Online})
        EXPECT_TRUE(SystemNetworkPath::satisfied(reachability)) << int(reachability);
}

TEST(SystemNetworkPath, NamesInterfacesAsTheLinkExpects)
{
    EXPECT_EQ(SystemNetworkPath::interfaces(Medium::WiFi), QStringList{QStringLiteral("wifi")});
    EXPECT_EQ(SystemNetworkPath::interfaces(Medium::Cellular),
              QStringList{QStringLiteral("cellular")});
    EXPECT_EQ(SystemNetworkPath::interfaces(Medium::Ethernet),
              QStringList{QStringLiteral("wiredEthernet")});
    EXPECT_EQ(SystemNetworkPath::interfaces(Medium::Bluetooth),
              QStringList{QStringLiteral("other")});
    // An unknown medium gives an empty list, not "other", which is what a known medium without its
    // own name gets.
    EXPECT_EQ(SystemNetworkPath::interfaces(Medium::Unknown), QStringList());
}

TEST(SystemNetworkPath, ReportsTheCurrentPathAfterStarting)
{
    SystemNetworkPath path;
    int updates = 0;
    // Connected before start(), so an update sent from inside that call would be counted and fail
    // the check for 0.
    QObject::connect(&path, &NetworkPath::updated, [&] { ++updates; });
    path.start();
    EXPECT_EQ(updates, 0) << "the first path arrives from the event loop";
    EXPECT_TRUE(waitUntil([&] { return updates > 0; }));
}

} // namespace
