#pragma once

#include <exception>

// An answer whose body went past the limit its request allowed; reading stopped there.
class AnswerTooLarge : public std::exception
{
public:
    const char* what() const noexcept override { return "The answer was larger than allowed."; }
};
