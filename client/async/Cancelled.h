#pragma once

#include "client/api/Error.h"

// Thrown where a cancelled task resumes; error reports ignore it.
class Cancelled : public Error
{
public:
    Cancelled() : Error(QStringLiteral("The operation was cancelled.")) {}
};
