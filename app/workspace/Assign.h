#pragma once

#include <utility>

// Stores `value` and says whether it differed, so that an equal write announces nothing.
template <typename T> bool assign(T& field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}
