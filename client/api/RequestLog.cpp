/*
 * Gathers the parts of one request's debug line and writes them on destruction. The constructor
 * records the target and starts the timer, and the outcome methods overwrite one shared text, so
 * the last call wins. A request that ends without such a call is logged as "no answer".
 */
#include "client/api/RequestLog.h"

#include <QDebug>
#include <QMetaEnum>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The path with each query parameter's value left out: "/api/chats?limit=…".
QString target(const QUrl& url)
{
    QString text = url.path(QUrl::FullyEncoded);
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    QChar separator = QLatin1Char('?');
    for (const std::pair<QString, QString>& item : items) {
        text += separator + item.first + QStringLiteral("=\u2026");
        separator = QLatin1Char('&');
    }
    return text;
}

} // namespace

// The category is held by reference and must outlive this object.
RequestLog::RequestLog(const QLoggingCategory& category, const QByteArray& method, const QUrl& url)
    : m_category(category), m_method(method), m_outcome(QStringLiteral("no answer"))
{
    if (!m_category.isDebugEnabled())
        return;
    m_target = target(url);
    m_timer.start();
}

RequestLog::~RequestLog()
{
    // The timer is valid only if debug output was on at construction. Without that test, a
    // category switched on midway would give a line with no target and no real time.
    if (m_category.isDebugEnabled() && m_timer.isValid())
        qCDebug(m_category).noquote().nospace()
            << QString::fromLatin1(m_method) << ' ' << m_target << ' ' << m_outcome << ' '
            << m_timer.elapsed() << " ms";
}

void RequestLog::answered(int status)
{
    m_outcome = QString::number(status);
}

void RequestLog::tooLarge(int status)
{
    m_outcome = QString::number(status) + QStringLiteral(" (answer too large)");
}

void RequestLog::failed(QNetworkReply::NetworkError error)
{
    // The error's name, not Qt's text of it, which can quote the whole address.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    // valueToKey() returns null for a value the enum does not name; the number is logged then.
    m_outcome = QStringLiteral("failed (%1)")
                    .arg(name ? QString::fromLatin1(name) : QString::number(int(error)));
}

void RequestLog::timedOut()
{
    m_outcome = QStringLiteral("timed out");
}

void RequestLog::cancelled()
{
    m_outcome = QStringLiteral("cancelled");
}
