#pragma once

#include "host/gateway/LoopbackRequest.h"

#include <QByteArray>
#include <QByteArrayView>

// Reads one HTTP/1.1 request from the bytes of a connection as they arrive. It knows nothing of
// sockets: the reader feeds it what it received and asks how much to receive next.
class RequestParser
{
public:
    enum class State
    {
        Head,
        Body,
        Done,
        Malformed
    };

    // The most a head may gather without its blank line before the request is refused, and the
    // most a reader receives at once.
    static constexpr qsizetype headLimit = 65'536;
    static constexpr qint64 bodyLimit = 33'554'432;

    // Takes the next bytes received and returns the state after them.
    State feed(QByteArrayView bytes);
    // The peer closed its side, or receiving failed: an unfinished request is malformed.
    State end();

    State state() const { return m_state; }
    // How many bytes to receive next; 0 once the request is done or refused.
    qsizetype wanted() const;
    // The request, once done.
    const LoopbackRequest& request() const { return m_request; }
    LoopbackRequest takeRequest() { return std::move(m_request); }

private:
    State readHead(qsizetype headEnd);
    State checkBody();

    State m_state = State::Head;
    QByteArray m_gathered;
    qint64 m_length = 0;
    LoopbackRequest m_request;
};
