#pragma once

#include <QString>
#include <exception>

// The sentence of a failure as the person reads it: a host error's or transport error's message,
// else the exception's text.
QString describe(const std::exception_ptr& failure);
