#pragma once

#include <exception>

// Thrown where a cancelled task resumes; error reports ignore it.
class Cancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};
