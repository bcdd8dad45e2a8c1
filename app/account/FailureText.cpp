/*
 * Picks the text for a caught exception by its dynamic type, with what() read as UTF-8 as the
 * fallback.
 */
#include "app/account/FailureText.h"

#include "client/api/TransportError.h"
#include "client/api/VudiError.h"

QString failureText(const std::exception& error)
{
    if (const auto* refusal = dynamic_cast<const VudiError*>(&error))
        return refusal->message();
    if (const auto* transport = dynamic_cast<const TransportError*>(&error))
        return transport->message();
    return QString::fromUtf8(error.what());
}
