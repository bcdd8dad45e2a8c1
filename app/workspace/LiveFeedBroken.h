#pragma once

#include "client/api/Error.h"

// The live feed's connection failed: it never opened, the server closed or dropped it, it was
// closed on our side, or a message was not a JSON object. The loop reconnects; nobody sees it.
class LiveFeedBroken : public Error
{
public:
    LiveFeedBroken() : Error(QStringLiteral("The live feed's connection ended.")) {}
};
