#pragma once

#include "client/api/TlsTrust.h"

#include <chrono>
#include <optional>

// How one client talks to its server. Nothing here persists: there is no cookie store, no
// credential store and no response cache.
struct SessionConfiguration
{
    // Longest wait for the next bytes of an answer.
    std::chrono::milliseconds requestTimeout{60'000};
    // Longest time for a whole request, when set.
    std::optional<std::chrono::milliseconds> resourceTimeout;
    // The certificates to trust, the system's when empty; tests trust their own authority here
    // and nowhere else.
    TlsTrust tls;
};
