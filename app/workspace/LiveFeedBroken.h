#pragma once

#include <exception>

// The live feed's connection failed: it never opened, the server closed or dropped it, it was
// closed on our side, or a message was not a JSON object. The loop reconnects; nobody sees it.
class LiveFeedBroken : public std::exception
{
public:
    const char* what() const noexcept override { return "The live feed's connection ended."; }
};
