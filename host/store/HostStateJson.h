#pragma once

#include "host/store/HostState.h"

#include <QByteArray>
#include <optional>

// The state files' JSON: compact, times and the clock skew as milliseconds (since 1970), bytes
// as standard base64, optional keys written only when present and a skew only when not zero.
class HostStateJson
{
public:
    static QByteArray encode(const HostState& state);
    // No state when the text is not JSON, a required key is missing or a value has another type;
    // unknown keys are ignored.
    static std::optional<HostState> decode(const QByteArray& json);
};
