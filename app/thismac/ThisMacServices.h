#pragma once

#include "app/thismac/FolderChooser.h"
#include "app/thismac/QuitAlert.h"
#include "app/thismac/UrlOpener.h"
#include "client/api/TlsTrust.h"
#include "client/async/Clock.h"
#include "host/session/AgentSession.h"
#include "platform/LoginItem.h"
#include "platform/SecretStore.h"

#include <functional>

// What the ThisMac controller works with. Production keeps the defaults; tests trust their own
// server, keep secrets in memory, choose folders and open pages themselves, answer the quit's
// question, may run the shutdown's time-out in virtual time and say whether there is a tray.
struct ThisMacServices
{
    SecretStore& secrets = SecretStore::system();
    // Times the sign-in's polling and the host's shutdown on this side.
    Clock& clock = Clock::system();
    // The certificates the device link and the channel trust, the system's when empty.
    TlsTrust tls;
    Session::Factory sessions = AgentSession::factory();
    LoginItem& loginItem = LoginItem::system();
    FolderChooser& folderChooser = FolderChooser::system();
    UrlOpener& urlOpener = UrlOpener::system();
    // Asked at quit when a folder change could not be saved.
    QuitAlert& quitAlert = QuitAlert::system();
    // Whether the desktop has a tray for the application's icon now; it may gain or lose one
    // while the application runs. Unset: as Qt finds it.
    std::function<bool()> trayAvailable = {};
};
