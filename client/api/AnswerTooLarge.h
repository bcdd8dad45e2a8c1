#pragma once

#include "client/api/Error.h"

// An answer whose body went past the limit its request allowed; reading stopped there.
class AnswerTooLarge : public Error
{
public:
    AnswerTooLarge() : Error(QStringLiteral("The answer was larger than allowed.")) {}
};
