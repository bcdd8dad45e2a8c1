#pragma once

#include <QString>
#include <exception>

// The sentence the person sees for an error: an error of this program shows its message
// unchanged, an answer that is not JSON one sentence, any other exception its text, and what is
// no exception at all a general sentence.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);
