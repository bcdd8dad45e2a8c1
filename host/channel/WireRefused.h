#pragma once

#include "client/api/Error.h"

#include <QString>

namespace Wire {

// The codec's refusal of a frame; its code, which is also its text, is one of "frame_too_large",
// "bad_json", "unknown_type", "unsupported_protocol" or "bad_frame".
class Refused : public Error
{
public:
    explicit Refused(const QString& code) : Error(code, code) {}

    bool operator==(const Refused& other) const { return code() == other.code(); }
};

} // namespace Wire
