#pragma once

#include <QString>
#include <exception>

// The sentence a runner or panel shows for any error: a client error's own message, the text
// of any other exception, and a general sentence for what is no exception at all.
QString errorText(const std::exception_ptr& error);
