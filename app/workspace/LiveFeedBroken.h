#pragma once

#include "client/api/Error.h"

// The live feed's connection failed: it never opened, the server closed or dropped it, it was
// closed on our side, or a message was not a JSON object. The loop reconnects; nobody sees it.
class LiveFeedBroken : public Error
{
public:
    // `signedOut`: the server refused to open the feed with 401, so the session may have ended.
    explicit LiveFeedBroken(bool signedOut = false)
        : Error(QStringLiteral("The live feed's connection ended.")), m_signedOut(signedOut)
    {
    }

    bool signedOut() const { return m_signedOut; }

private:
    bool m_signedOut;
};
