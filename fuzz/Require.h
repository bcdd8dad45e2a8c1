#pragma once

#include <cstdlib>

// A promise of the code under fuzzing: when it does not hold, the fuzzer reports the input.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}
