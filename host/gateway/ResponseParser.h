#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <chrono>
#include <optional>

// Reads one HTTP/1.1 response from the bytes of a connection to Vudi as they arrive, the body
// de-chunked as it comes. It knows nothing of sockets, and tells whether the connection may carry
// the next request once the response is complete.
class ResponseParser
{
public:
    enum class Stage
    {
        Head,
        Body,
        Complete,
        // The connection ended before the response did.
        Cut,
        Malformed
    };

    // The most a head, a chunk's size line or the trailers may hold.
    static constexpr qsizetype lineLimit = 65'536;

    // Takes the next bytes received and appends what they carry of the body to `body`. Bytes
    // past the end of the response are not taken; they make the connection unusable.
    Stage take(QByteArrayView bytes, QByteArray& body);
    // The connection ended: completes a body that runs until the close, else the response is cut.
    Stage closed();

    Stage stage() const { return m_stage; }
    // The final status, 0 while its head has not been read.
    int status() const { return m_stage == Stage::Head ? 0 : m_status; }
    // The header's value (repeated headers joined with ", "); the name in lower case.
    QByteArray header(const QByteArray& name) const { return m_headers.value(name); }
    // Whether the connection may carry another request now.
    bool reusable() const { return m_stage == Stage::Complete && m_persistent && !m_surplus; }
    // How long the server says it keeps an idle connection open, when it says so.
    std::optional<std::chrono::seconds> keepAlive() const { return m_keepAlive; }

private:
    enum class Framing
    {
        None,
        Length,
        Chunked,
        UntilClose
    };
    enum class ChunkPart
    {
        Size,
        Data,
        DataEnd,
        Trailers
    };

    Stage readHead(QByteArrayView bytes, qsizetype& used);
    bool parseHead(const QByteArray& head);
    void frame();
    void readBody(QByteArrayView bytes, qsizetype& used, QByteArray& body);
    void readChunks(QByteArrayView bytes, qsizetype& used, QByteArray& body);
    bool takeLine(QByteArrayView bytes, qsizetype& used, QByteArray& line);
    Stage fail();

    Stage m_stage = Stage::Head;
    QByteArray m_gathered;
    int m_status = 0;
    bool m_http11 = false;
    QMap<QByteArray, QByteArray> m_headers;
    Framing m_framing = Framing::None;
    bool m_persistent = false;
    bool m_surplus = false;
    qint64 m_remaining = 0;
    ChunkPart m_chunkPart = ChunkPart::Size;
    std::optional<std::chrono::seconds> m_keepAlive;
};
