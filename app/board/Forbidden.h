#pragma once

#include <exception>

// Whether `failure` is the server's refusal with HTTP 403: the account lost the right.
bool forbidden(const std::exception_ptr& failure);
