#pragma once

#include <algorithm>
#include <chrono>

// The attempt counter of one live-feed run: how long to wait after a failed connection. Every
// message received starts it afresh at 1 s; every failure doubles it, up to 20 s.
class LiveFeedBackoff
{
public:
    std::chrono::seconds delay() const { return std::chrono::seconds(m_delay); }
    // The first failure after a working connection (or at the start) checks the session first.
    bool probes() const { return m_delay == 1; }
    // The connection being made follows at least one failed attempt.
    bool recovering() const { return m_delay >= 2; }

    void reset() { m_delay = 1; }
    void failed() { m_delay = std::min(m_delay * 2, longest); }

private:
    static constexpr int longest = 20;
    int m_delay = 1;
};
