/*
 * Parses a link into a chat id or a draft, and answers anything that fits neither form with one
 * and the same refusal. The constructor checks length, URL syntax, origin and the spelling of the
 * path before it looks at the id or the query items. It then assigns the result of existing() or
 * draft(), so parsed links and links made in code have the same fields set. options() later
 * matches a draft's model and effort against a list of models.
 */
#include "client/links/ChatLink.h"

#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/api/VudiError.h"
#include "client/text/TextRules.h"

#include <QUrl>

namespace {

constexpr qsizetype longestLink = 8000;

VudiError refusal()
{
    return VudiError(QStringLiteral("Use a chat or draft link from your signed-in server."));
}

// The path exactly as typed: QUrl already decodes escapes of unreserved characters, so a
// percent-encoded chat id would otherwise pass for a plain one.
QString typedPath(const QString& text)
{
    // Skips the host after "://" up to the first "/", "?" or "#", then takes everything before a
    // query or fragment. A path typed as "/c/1%2D2" comes back with its "%2D".
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    qsizetype start = separator < 0 ? 0 : separator + 3;
    while (start < text.size() && text[start] != QLatin1Char('/') &&
           text[start] != QLatin1Char('?') && text[start] != QLatin1Char('#'))
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('?') && text[end] != QLatin1Char('#'))
        ++end;
    return text.mid(start, end - start);
}

// One query item, with name and value already percent-decoded.
struct QueryItem
{
    QString name;
    QString value;
};

// The items as written: "+" stays a plus, and an empty piece between two "&" is an item
// without a name.
QList<QueryItem> queryItems(const QUrl& url)
{
    QList<QueryItem> items;
    // The split needs the encoded form: in "q=a%26b" the "%26" turns into "&" only afterwards, so
    // the value stays whole as "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& piece : query.split(QLatin1Char('&'))) {
        // Only the first "=" separates, so "q=a=b" has the value "a=b".
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? piece : piece.left(equals);
        const QString value = equals < 0 ? QString() : piece.mid(equals + 1);
        items.append(
            {QUrl::fromPercentEncoding(name.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
    }
    return items;
}

} // namespace

// Takes the id as given; the constructor checks and lower-cases it before calling this.
ChatLink ChatLink::existing(QString id)
{
    ChatLink link;
    link.m_id = std::move(id);
    return link;
}

ChatLink ChatLink::draft(QString text, QString model, QString effort)
{
    ChatLink link;
    link.m_draft = true;
    link.m_text = std::move(text);
    link.m_model = std::move(model);
    link.m_effort = std::move(effort);
    return link;
}

ChatLink::ChatLink(const QString& text, const Origin& origin)
{
    const QString trimmed = TextRules::trimmed(text);
    if (TextRules::graphemeCount(trimmed) > longestLink)
        throw refusal();
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.hasFragment())
        throw refusal();
    // Replaced before the origin test, so links in the application's own scheme pass the same test
    // as https links.
    if (url.scheme().compare(QLatin1String("velquarin-code"), Qt::CaseInsensitive) == 0)
        url.setScheme(QStringLiteral("https"));
    if (!url.isValid() || !origin.contains(url))
        throw refusal();

    const QString path = url.path(QUrl::FullyDecoded);
    // Both tests are needed: the first finds escapes that QUrl has already decoded, the second
    // finds characters that QUrl has to encode, such as "é".
    if (typedPath(trimmed).contains(QLatin1Char('%')) || url.path(QUrl::FullyEncoded) != path)
        throw refusal();

    // A chat path with a query falls through to the "/new" test and is refused there.
    if (path.startsWith(QLatin1String("/c/")) && !url.hasQuery()) {
        const QString id = path.mid(3);
        if (!TextRules::isUuid(id))
            throw refusal();
        *this = existing(id.toLower());
        return;
    }
    if (path != QLatin1String("/new") || !url.hasQuery())
        throw refusal();

    QMap<QString, QString> values;
    for (const QueryItem& item : queryItems(url)) {
        const bool known = item.name == QLatin1String("q") || item.name == QLatin1String("model") ||
                           item.name == QLatin1String("effort");
        // A repeated name is refused, so no value silently wins over another. "q=a&" fails too,
        // because its last item has an empty name.
        if (!known || values.contains(item.name))
            throw refusal();
        values.insert(item.name, item.value);
    }
    const QString prompt = values.value(QStringLiteral("q"));
    // Trimming serves only this test; the draft keeps the prompt with its outer spaces.
    if (TextRules::trimmed(prompt).isEmpty())
        throw refusal();
    *this = draft(prompt, values.value(QStringLiteral("model")),
                  values.value(QStringLiteral("effort")));
}

QString ChatLink::id() const
{
    return m_draft ? QStringLiteral("draft") : m_id;
}

QMap<QString, QString> ChatLink::options(const QList<Record>& models) const
{
    // An effort without a model is dropped, since efforts are looked up per model.
    if (!m_draft || m_model.isEmpty())
        return {};
    for (const Record& model : models) {
        if (model.text(QStringLiteral("id")) != m_model)
            continue;
        QMap<QString, QString> options{{QStringLiteral("model"), m_model}};
        // An effort this model does not list is left out, while the model itself stays.
        if (model.strings(QStringLiteral("thinkingLevels")).contains(m_effort))
            options.insert(QStringLiteral("thinking"), m_effort);
        return options;
    }
    return {};
}
