/*
 * Follows the server's live feed for the open chat over a WebSocket. OpenChat::follow() starts a
 * new generation, loads the history alongside and drives a LiveFeed, whose run() alternates
 * between connect() and, after a failure, recover(). read() sends the first frame, reports the
 * connection and passes incoming frames to the open chat. A run counts as current only while it is
 * not cancelled and its generation is still the open chat's, so a newer follow() makes an older
 * run stop.
 */
#include "app/workspace/LiveFeed.h"

#include "app/workspace/ChatList.h"
#include "app/workspace/LiveFeedBroken.h"
#include "app/workspace/LiveFeedFrames.h"
#include "app/workspace/LiveFeedPing.h"
#include "app/workspace/LiveFeedSocket.h"
#include "app/workspace/Logging.h"
#include "app/workspace/OpenChat.h"
#include "client/actions/SessionRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/api/WebSocketTask.h"

#include <QJsonDocument>

namespace {

Record parseFrame(const QByteArray& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    // A message that is not a JSON object is treated as a broken connection: the throw ends read()
    // and leads to a reconnect.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw LiveFeedBroken();
    return Record(document.object());
}

bool isWatchReady(const Record& frame)
{
    return frame.text(QStringLiteral("type")) == QLatin1String("voda.watch.ready");
}

} // namespace

QCoro::Task<void> OpenChat::follow(std::optional<QString> chat, std::optional<QString> device,
                                   Cancellation cancellation)
{
    const QUuid run = QUuid::createUuid();
    // From here on an earlier run finds another generation in current() and stops, even if its own
    // token was not cancelled.
    setGeneration(run);
    setStatus(QString());
    setConnected(false);
    m_historyTask.cancel();
    setHistoryLoading(false);
    if (chat) {
        m_historyTask.start([this, open = *chat](Cancellation history) {
            return load(open, false, std::move(history));
        });
    }

    // The run also ends when the open chat goes away under it.
    Cancellation lifetime;
    const CancelHook caller = cancellation.onCancel([lifetime] { lifetime.cancel(); });
    // As the context of the connection, this local object removes it when the coroutine ends.
    QObject guard;
    QObject::connect(this, &QObject::destroyed, &guard, [lifetime] { lifetime.cancel(); });

    LiveFeed::Reports reports;
    reports.connected = [this](bool connected) {
        setConnected(connected);
    };
    reports.resend = m_hooks.connected;
    reports.expired = m_hooks.expired;
    LiveFeed feed(*this, m_api, m_chatList, m_clock, std::move(chat), std::move(device), run,
                  lifetime, std::move(reports));
    co_await feed.run();
}

LiveFeed::LiveFeed(OpenChat& open, VudiAPI& api, ChatList& chatList, Clock& clock,
                   std::optional<QString> chat, std::optional<QString> device, QUuid run,
                   Cancellation cancellation, Reports reports)
    : m_open(&open), m_api(api), m_chatList(chatList), m_clock(clock), m_chat(std::move(chat)),
      m_device(std::move(device)), m_run(run), m_cancellation(std::move(cancellation)),
      m_reports(std::move(reports))
{}

bool LiveFeed::current() const
{
    return !m_cancellation.isCancelled() && m_open && m_open->generation() == m_run;
}

QCoro::Task<void> LiveFeed::run()
{
    while (current()) {
        bool failed = false;
        bool signedOut = false;
        try {
            co_await connect();
        } catch (const LiveFeedBroken& broken) {
            // Only noted here, because C++ does not allow co_await inside a catch block.
            failed = true;
            signedOut = broken.signedOut();
        } catch (...) {
            failed = true;
        }
        if (failed && !co_await recover(signedOut))
            co_return;
    }
}

QCoro::Task<void> LiveFeed::connect()
{
    auto socket = std::make_shared<LiveFeedSocket>(m_api.socket());
    socket->start();
    Cancellation pinging;
    QCoro::Task<void> ping = LiveFeedPing::run(socket, m_clock, pinging);
    std::exception_ptr failure;
    {
        // Closing the socket on cancellation is what ends a receive() that would otherwise keep
        // waiting. The hook lives only as long as the reading.
        const CancelHook closing = m_cancellation.onCancel([socket] { socket->close(); });
        try {
            co_await read(socket);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Whatever read() threw, a refusal with 401 becomes LiveFeedBroken(true), which makes
    // recover() check the sign-in. Other failures are passed on unchanged.
    const bool signedOut = socket->refusal() == 401;
    pinging.cancel();
    socket->close();
    // The ping shares the socket, so it is awaited after being cancelled and does not run on into
    // the next connection.
    co_await std::move(ping);
    if (failure && signedOut)
        throw LiveFeedBroken(true);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LiveFeed::read(std::shared_ptr<LiveFeedSocket> socket)
{
    const QJsonObject first = LiveFeedFrames::first(m_chat);
    co_await socket->send(first);
    if (!current())
        co_return;
    m_reports.connected(true);
    qCInfo(lcLiveFeed) << "connected";
    // After a failure, changes may have been missed while the feed was down, so the chat list and
    // the open chat are brought up to date.
    if (m_backoff.recovering()) {
        m_chatList.indexChanged();
        if (m_chat)
            m_open->reconcile(*m_chat);
    }
    // Comes after connected(true), since code that resends prompts may look at that state first.
    m_reports.resend();

    while (!m_cancellation.isCancelled()) {
        const QByteArray message = co_await socket->receive();
        if (!current() || m_open->selected() != m_chat)
            co_return;
        // Reset only once a message has arrived: a server that accepts the connection and drops it
        // at once does not count as recovered.
        m_backoff.reset();
        const Record frame = parseFrame(message);
        if (isWatchReady(frame)) {
            const QJsonObject watch =
                LiveFeedFrames::watch(m_device, m_chat, m_chatList.chats(), m_open->selected());
            co_await socket->send(watch);
            if (!current())
                co_return;
        }
        // The ready frame is passed on as well, after it has been answered with the watch request.
        m_open->receive(frame);
    }
}

QCoro::Task<bool> LiveFeed::recover(bool signedOut)
{
    if (!current())
        co_return false;
    m_reports.connected(false);
    // A lost connection alone does not tell whether the sign-in still holds, so an ordinary
    // request asks. Only a 401 stops the feed; any other failure of the probe leads to the usual
    // wait.
    if (m_backoff.probes() || signedOut) {
        const Change probe = SessionRequest::me();
        bool expired = false;
        try {
            co_await probe.send(m_api, m_cancellation);
        } catch (const VudiError& error) {
            expired = error.status() == 401;
        } catch (...) {
        }
        if (m_cancellation.isCancelled() || !m_open)
            co_return false;
        if (expired) {
            qCInfo(lcLiveFeed) << "the sign-in expired; the feed stops";
            m_reports.expired();
            co_return false;
        }
    }
    qCInfo(lcLiveFeed) << "reconnecting in" << m_backoff.delay().count() << "s";
    try {
        // Waits with the current delay; failed() is called afterwards and so affects the next
        // round. A cancelled wait also returns true, and current() then ends the loop in run().
        co_await m_clock.sleep(m_backoff.delay(), m_cancellation);
    } catch (...) {
    }
    m_backoff.failed();
    co_return true;
}
