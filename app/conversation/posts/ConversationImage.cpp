/*
 * Loads a picture's bytes, through the API for a source starting with a slash, else by decoding it
 * as base64. Appearing, or a new source while on screen, starts a run, and disappearing cancels
 * it. A run that is not cancelled and does not outlive its object ends in one stored result and a
 * changed signal.
 */
#include "app/conversation/posts/ConversationImage.h"

#include "client/api/Downloads.h"

ConversationImage::ConversationImage(VudiAPI& api, QString source, QObject* parent)
    : QObject(parent), m_api(api), m_source(std::move(source))
{}

void ConversationImage::setSource(QString source)
{
    if (source == m_source)
        return;
    m_source = std::move(source);
    // Off screen the new source waits for the next appear; until a run finishes, the old bytes
    // stay.
    if (m_onScreen)
        start();
}

void ConversationImage::appear()
{
    m_onScreen = true;
    start();
}

void ConversationImage::disappear()
{
    m_onScreen = false;
    m_task.cancel();
}

void ConversationImage::start()
{
    m_task.start([this](Cancellation cancellation) {
        return load(QPointer<ConversationImage>(this), m_api, m_source, std::move(cancellation));
    });
}

QCoro::Task<void> ConversationImage::load(QPointer<ConversationImage> self, VudiAPI& api,
                                          QString source, Cancellation cancellation)
{
    QByteArray data;
    if (source.startsWith(QLatin1Char('/'))) {
        try {
            data = co_await image(api, source, cancellation);
        } catch (...) {
            // A failed download becomes empty data, which finish counts as a failure.
            data.clear();
        }
    } else {
        data = decodeStrict(source);
    }
    // A run that was replaced or stopped leaves the state to the run that follows it.
    if (!self || cancellation.isCancelled())
        co_return;
    self->finish(std::move(data));
}

void ConversationImage::finish(QByteArray data)
{
    m_data = std::move(data);
    m_failed = m_data.isEmpty();
    Q_EMIT changed();
}

QByteArray ConversationImage::decodeStrict(const QString& text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return {};
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        if (c == u'=') {
            ++padding;
            continue;
        }
        // Padding only at the very end.
        if (!alphabet || padding > 0)
            return {};
    }
    // A=== has a valid length and order but three pads, so it stops here; TQ== passes and gives
    // one byte.
    if (padding > 2)
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}
