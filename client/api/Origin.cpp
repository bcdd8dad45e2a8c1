/*
 * Reduces a typed server address to a bare HTTPS origin, then builds and checks URLs against it.
 * The constructor either stores scheme, host and port in m_url or throws, and the methods shown
 * here only read m_url. endpoint() adds an API path and query to it, contains() tests whether a
 * URL belongs to it, and resetToken() takes the token out of a link that matches it.
 */
#include "client/api/Origin.h"

#include "client/api/VudiError.h"

#include <algorithm>

namespace {

const QString addressRefusal()
{
    return QStringLiteral("Enter the HTTPS address of your Velquarin server without a path.");
}

// QUrl folds "https://@host" into an empty user, so look at the authority as typed.
bool authorityHasUserInfo(const QString& text)
{
    const qsizetype start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return false;
    const QString rest = text.mid(start + 3);
    qsizetype end = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    return rest.left(end).contains(QLatin1Char('@'));
}

bool isTokenCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

} // namespace

Origin::Origin(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() ||
        parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw VudiError(addressRefusal());
    if (parsed.host().isEmpty())
        throw VudiError(addressRefusal());
    if (authorityHasUserInfo(trimmed) || parsed.hasQuery() || parsed.hasFragment())
        throw VudiError(addressRefusal());
    const QString path = parsed.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        throw VudiError(addressRefusal());

    QUrl rebuilt;
    rebuilt.setScheme(QStringLiteral("https"));
    rebuilt.setHost(parsed.host(QUrl::FullyEncoded).toLower(), QUrl::StrictMode);
    rebuilt.setPort(parsed.port());
    if (!rebuilt.isValid() || rebuilt.host().isEmpty())
        throw VudiError(QStringLiteral("Invalid server address."));
    m_url = rebuilt;
}

QString encodedQuery(const QueryItems& query)
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    for (auto it = query.begin(); it != query.end(); ++it)
        pairs.append({it.key().toUtf8(), it.value().toUtf8()});
    // Sorts by UTF-8 bytes, which can differ from QString order: U+10000 comes before U+FF01 in
    // UTF-16 units (D800 < FF01) but after it in UTF-8 (F0 > EF).
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArrayList items;
    for (const auto& [name, value] : pairs)
        items.append(name.toPercentEncoding() + '=' + value.toPercentEncoding());
    // toPercentEncoding leaves only unreserved characters bare, so "+" is already "%2B".
    return QString::fromLatin1(items.join('&'));
}

QUrl Origin::endpoint(const QString& path, const QueryItems& query, bool socket) const
{
    // Two dots are refused anywhere, even inside a name such as "a..b", so callers cannot pass
    // such names in the path; a query value may hold them.
    if (!path.startsWith(QLatin1String("/api/")) || path.contains(QLatin1String("..")) ||
        path.contains(QLatin1Char('\\')))
        throw VudiError(QStringLiteral("Invalid API path."));
    if (!m_url.isValid())
        throw VudiError(QStringLiteral("Invalid API path."));

    QUrl url = m_url;
    if (socket)
        url.setScheme(QStringLiteral("wss"));
    // DecodedMode takes the path as plain text, in which a percent sign stands for itself.
    url.setPath(path, QUrl::DecodedMode);
    // The query is already percent-encoded, so it is set as encoded text; DecodedMode would encode
    // its percent signs again.
    if (!query.isEmpty())
        url.setQuery(encodedQuery(query), QUrl::StrictMode);
    // Confirms on the finished URL that adding the path and query left the host as it was.
    if (!url.isValid() || url.host() != m_url.host())
        throw VudiError(QStringLiteral("Invalid request."));
    return url;
}

bool Origin::contains(const QUrl& url) const
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    if (url.host(QUrl::FullyEncoded).toLower() != m_url.host(QUrl::FullyEncoded).toLower())
        return false;
    if (url.port(443) != m_url.port(443))
        return false;
    return url.userName().isEmpty() && url.password().isEmpty();
}

// Each failed check throws the same sentence, so the person is not told which part of the link was
// wrong. For a link to this origin ending in "/reset-password#abc_1" the result is "abc_1".
QString Origin::resetToken(const QString& link) const
{
    const VudiError refusal(QStringLiteral("Paste the complete reset link from this server."));
    const QString trimmed = link.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() ||
        parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw refusal;
    if (authorityHasUserInfo(trimmed) || parsed.hasQuery())
        throw refusal;
    if (parsed.host().isEmpty() || parsed.host().toLower() != m_url.host().toLower())
        throw refusal;
    if (parsed.port(443) != m_url.port(443))
        throw refusal;
    // Compared in encoded form and in full, so a trailing slash or another letter case is refused.
    if (parsed.path(QUrl::FullyEncoded) != QLatin1String("/reset-password"))
        throw refusal;
    // The token sits in the fragment, which browsers do not send to the server. It is decoded
    // before the check, so length and characters are judged on the text that is returned: 128
    // characters pass, 129 do not.
    const QString token = parsed.fragment(QUrl::FullyDecoded);
    if (!parsed.hasFragment() || token.isEmpty() || token.size() > 128 ||
        !std::all_of(token.begin(), token.end(), isTokenCharacter))
        throw refusal;
    return token;
}
