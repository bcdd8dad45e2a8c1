/*
 * Builds the hello that introduces the host and cuts the session summaries into pages by size and
 * count. helloFrame() reads the channel's version and capabilities but leaves the session list
 * empty, so the summaries have to be put in by whoever sends it. pages() keeps no state and works
 * on its arguments alone.
 */
#include "host/channel/Channel.h"

#include "host/channel/Wire.h"
#include "host/link/VudiLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

namespace {

// Pages after the hello: a frame less room for the frame's own keys.
constexpr qint64 pageBudget = 0x7ff00;
constexpr qsizetype pageSummaries = 256;
constexpr qsizetype hostLabelLength = 256;

// The first `count` code points, so that no character is cut in half.
QString codePoints(const QString& text, qsizetype count)
{
    // A surrogate pair counts as one: for "a" and an emoji, `end` goes 0, 1, 3. A high surrogate
    // in last place advances by one, so `end` never passes the size.
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

} // namespace

QJsonObject Channel::helloFrame() const
{
    const QString kind = VudiLink::environmentKind();
    const QJsonObject environment{
        {QStringLiteral("os"), kind},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("hostLabel"), codePoints(QSysInfo::machineHostName(), hostLabelLength)},
    };
    return {
        {QStringLiteral("type"), QStringLiteral("hello")},
        {QStringLiteral("protocol"), Wire::protocolVersion},
        {QStringLiteral("minProtocol"), Wire::protocolVersion},
        {QStringLiteral("capabilities"), QJsonArray::fromStringList(m_capabilities)},
        {QStringLiteral("version"), m_version},
        {QStringLiteral("environment"), environment},
        {QStringLiteral("background"), QJsonObject()},
        {QStringLiteral("update"), QJsonObject()},
        {QStringLiteral("sessions"), QJsonArray()},
        {QStringLiteral("moreSessions"), false},
    };
}

QList<QList<QJsonObject>> Channel::pages(const QList<QJsonObject>& summaries, qint64 first)
{
    // Starts with one empty page, so even an empty list yields a first page.
    QList<QList<QJsonObject>> pages(1);
    qint64 budget = first;
    for (const QJsonObject& summary : summaries) {
        // One byte more for the comma between array elements.
        const qint64 cost = QJsonDocument(summary).toJson(QJsonDocument::Compact).size() + 1;
        // With `first` 1000 and costs 600 and 500, the second finds 400 left and opens a new page.
        // The first page stays empty when the first summary already exceeds `first`.
        if (budget < cost || pages.last().size() >= pageSummaries) {
            pages.append(QList<QJsonObject>());
            budget = pageBudget;
        }
        pages.last().append(summary);
        budget -= cost;
    }
    return pages;
}
