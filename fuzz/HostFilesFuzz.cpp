// Any bytes in the host's own files, damaged or written by hand: a session's "meta.json" and the
// host state. A file is refused whole or read into a record that writes back as a file reading
// as the same record, and a session's start time is a date.
#include "fuzz/Require.h"
#include "host/session/SessionMeta.h"
#include "host/store/HostState.h"
#include "host/store/HostStateJson.h"

#include <cstdint>

namespace {

void checkSessionMeta(const QByteArray& bytes)
{
    const std::optional<SessionMeta> meta = SessionMeta::decode(bytes);
    if (!meta)
        return;
    const QDateTime started = SessionMeta::dateSince2001(meta->startedAt);
    require(started.isValid());
    // What the file calls of the session show.
    started.toUTC().toString(Qt::ISODate);
    require(SessionMeta::decode(meta->encode()) == meta);
}

void checkHostState(const QByteArray& bytes)
{
    const std::optional<HostState> state = HostStateJson::decode(bytes);
    if (!state)
        return;
    require(state->accessExpiresAt.isValid());
    require(!state->confirmedAt || state->confirmedAt->isValid());
    require(HostStateJson::decode(HostStateJson::encode(*state)) == state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkSessionMeta(bytes);
    checkHostState(bytes);
    return 0;
}
