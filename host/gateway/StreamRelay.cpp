#include "host/gateway/StreamRelay.h"

#include "host/gateway/LoopbackReply.h"

#include <QNetworkReply>

StreamRelay::StreamRelay(QNetworkReply* upstream, std::shared_ptr<LoopbackReply> agent)
    : m_upstream(upstream), m_agent(std::move(agent))
{
    connect(upstream, &QNetworkReply::metaDataChanged, this, &StreamRelay::answered);
    connect(upstream, &QNetworkReply::readyRead, this, &StreamRelay::received);
    connect(m_agent.get(), &LoopbackReply::failed, this, &StreamRelay::abort);
}

void StreamRelay::finish()
{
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
    const QByteArray bytes = m_upstream->readAll();
    if (bytes.isEmpty())
        return;
    if (m_status >= 400)
        m_errorBody += bytes;
    else if (m_status != 0 && !m_agent->write(bytes))
        abort();
}
