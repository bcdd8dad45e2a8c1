#pragma once

#include <functional>

// Runs the event loop until done() holds or the time is up; returns done(). A bound on waiting
// for an event, not a measure of how fast it came.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
