#pragma once

#include "client/api/SessionConfiguration.h"
#include "client/async/Clock.h"
#include "platform/SecretStore.h"

#include <chrono>

class Preferences;
class SharedItems;

// What the account session works with. Production passes the receiver and the preferences and
// keeps the other defaults; tests trust their own server and hold their own stores and clock.
struct AccountServices
{
    SharedItems& sharedItems;
    // Handed to each workspace (its alert switch).
    Preferences& preferences;
    SecretStore& secrets = SecretStore::system();
    Clock& clock = Clock::system();
    // TLS and time-outs of every client the session makes.
    SessionConfiguration network = {};
    // The launch check of a saved sign-in gives up after this long in total, so that an
    // unreachable server leads to the retry state quickly.
    std::chrono::milliseconds probeLimit{20'000};
};
