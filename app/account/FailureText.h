#pragma once

#include <QString>
#include <exception>

// The sentence a form shows for a failed request or check: the error's own message for the
// client's errors, the exception's text for anything else.
QString failureText(const std::exception& error);
