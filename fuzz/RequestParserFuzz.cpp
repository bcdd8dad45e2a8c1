// Any bytes an agent might send go through the loopback request parser, once whole and once in
// small receives the way the server reads them. Both must end alike, a finished request must
// respect the parser's limits, and a parser that is done or has refused never asks for more.
#include "fuzz/Require.h"
#include "host/gateway/RequestParser.h"

#include <cstdint>

namespace {

RequestParser::State settle(RequestParser& parser)
{
    const RequestParser::State state = parser.end();
    require(state == RequestParser::State::Done || state == RequestParser::State::Malformed);
    require(parser.wanted() == 0);
    return state;
}

// Feeds the bytes in receives of at most `step`, never more than the parser wants.
RequestParser::State inPieces(RequestParser& parser, QByteArrayView bytes, qsizetype step)
{
    qsizetype at = 0;
    while (at < bytes.size() && parser.wanted() > 0) {
        require(parser.wanted() <= RequestParser::headLimit);
        const qsizetype count = std::min({step, parser.wanted(), bytes.size() - at});
        parser.feed(bytes.sliced(at, count));
        at += count;
    }
    return settle(parser);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype step = data[0] % 32 + 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    RequestParser whole;
    whole.feed(bytes);
    const RequestParser::State wholeState = settle(whole);
    RequestParser pieces;
    const RequestParser::State piecesState = inPieces(pieces, bytes, step);

    // Below the head limit the way the bytes arrive cannot change the outcome, but for the bytes
    // past the announced length that came with the head, which stay in the body.
    if (bytes.size() <= RequestParser::headLimit) {
        require(wholeState == piecesState);
        if (wholeState == RequestParser::State::Done) {
            require(whole.request().method == pieces.request().method);
            require(whole.request().path == pieces.request().path);
            require(whole.request().headers == pieces.request().headers);
            require(whole.request().body.startsWith(pieces.request().body));
        }
    }
    if (wholeState == RequestParser::State::Done) {
        const LoopbackRequest& request = whole.request();
        require(!request.method.isEmpty() && !request.path.isEmpty());
        require(!request.path.contains(QLatin1Char('?')));
        require(!request.headers.contains(QStringLiteral("transfer-encoding")));
    }
    // Read as the server reads, a body holds at most one receive beyond the limit.
    if (piecesState == RequestParser::State::Done)
        require(pieces.request().body.size() <= RequestParser::bodyLimit + step);
    return 0;
}
