#include "host/gateway/StreamRelay.h"

#include "client/async/Wakeup.h"
#include "host/gateway/LoopbackReply.h"

#include <QNetworkReply>

StreamRelay::StreamRelay(QNetworkReply* upstream, std::shared_ptr<LoopbackReply> agent)
    : m_upstream(upstream), m_agent(std::move(agent)), m_emptied(std::make_unique<Wakeup>())
{
    // Vudi's answer waits in the network, not here, while the agent is slow to read.
    upstream->setReadBufferSize(LoopbackReply::bufferLimit);
    connect(upstream, &QNetworkReply::metaDataChanged, this, &StreamRelay::answered);
    connect(upstream, &QNetworkReply::readyRead, this, &StreamRelay::received);
    connect(m_agent.get(), &LoopbackReply::drained, this, &StreamRelay::received);
    connect(m_agent.get(), &LoopbackReply::failed, this, [this] {
        abort();
        if (m_finished)
            m_emptied->fire();
    });
}

StreamRelay::~StreamRelay() = default;

void StreamRelay::finish()
{
    m_finished = true;
    if (m_status == 0)
        answered();
    received();
}

void StreamRelay::abort()
{
    // Queued: the abort ends the transfer, and its owner may let go of this relay right then.
    if (m_upstream)
        QMetaObject::invokeMethod(m_upstream.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

bool StreamRelay::holdsUnsent() const
{
    return m_status > 0 && m_status < 400 && m_upstream && m_upstream->bytesAvailable() > 0 &&
           m_agent->isOpen() && !m_agent->isBroken();
}

void StreamRelay::answered()
{
    if (m_status != 0 || !m_upstream)
        return;
    m_status = m_upstream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_status == 0 || m_status >= 400)
        return;
    QByteArray type = m_upstream->rawHeader(QByteArrayLiteral("Content-Type"));
    if (type.isEmpty())
        type = QByteArrayLiteral("application/json");
    m_agent->head(m_status, {{QByteArrayLiteral("Content-Type"), type},
                             {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}});
}

void StreamRelay::received()
{
    if (!m_upstream)
        return;
    if (m_status == 0)
        answered();
    if (m_status == 0 || m_status >= 400) {
        const QByteArray bytes = m_upstream->readAll();
        if (m_status >= 400)
            m_errorBody += bytes;
        return;
    }
    // Only as much as the agent's side has room for; the rest is read once it drains.
    while (m_upstream->bytesAvailable() > 0 && m_agent->isWritable()) {
        const QByteArray bytes = m_upstream->read(LoopbackReply::bufferLimit - m_agent->buffered());
        if (!m_agent->write(bytes)) {
            abort();
            break;
        }
    }
    if (!m_agent->isOpen() || m_agent->isBroken())
        abort();
    if (m_finished && !holdsUnsent())
        m_emptied->fire();
}
