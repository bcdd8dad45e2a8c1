/*
 * Checks an edited connection form and turns it into a request: a POST for a new connection, a PUT
 * when a stored one is being edited. The constructor fills the form from a record but leaves
 * token, client secret and headers empty. change() validates name, address, transport and sign-in
 * first, then decides whether an empty secret field is acceptable, and only then builds the body.
 * That decision rests on comparing the typed address with the stored one, because saved secrets
 * stay with the address they were entered for.
 */
#include "client/actions/McpDraft.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

#include <QJsonDocument>
#include <QUrl>
#include <algorithm>

using ActionKit::require;

namespace {

const QString oauth = QStringLiteral("oauth");
const QString tokenAuth = QStringLiteral("token");

bool isAddress(const QString& text)
{
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !parsed.host().isEmpty();
}

// Header values are secrets: the refusal never repeats any of the text.
QJsonObject headerObject(const QString& text)
{
    const QString refusal = QStringLiteral("Headers must be a JSON object with string values.");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    require(error.error == QJsonParseError::NoError && document.isObject(), refusal);
    const QJsonObject object = document.object();
    // An empty object passes, since all_of holds for no elements; that lets "{}" through as the
    // way to clear headers. A value such as {"X-Id": 1} is refused because 1 is not a string.
    require(std::all_of(object.begin(), object.end(),
                        [](const auto& value) { return value.isString(); }),
            refusal);
    return object;
}

} // namespace

McpDraft::McpDraft(const Record& connection)
    : name(connection.text(QStringLiteral("name"))), url(connection.text(QStringLiteral("url"))),
      transport(connection.text(QStringLiteral("transport"), QStringLiteral("http"))),
      auth(connection.text(QStringLiteral("auth"), oauth)),
      clientId(connection.text(QStringLiteral("clientId"))),
      scope(connection.text(QStringLiteral("scope"))),
      allowLan(ActionKit::isTrue(connection, QStringLiteral("allowLan")))
{}

// The draft's address is trimmed but the stored one is compared as it is, so spaces typed around
// the URL do not count as a change. Without a stored connection the answer is false.
bool McpDraft::sameAddress(const std::optional<Record>& editing) const
{
    return editing && editing->text(QStringLiteral("url")) == TextRules::trimmed(url);
}

McpDraft::Kept McpDraft::keeps(const std::optional<Record>& editing) const
{
    if (!sameAddress(editing))
        return {};
    // A saved secret belongs to one sign-in method: switching from token to oauth loses it even at
    // the same address. Headers do not depend on the method.
    return {ActionKit::isTrue(*editing, QStringLiteral("hasSecret")) &&
                editing->text(QStringLiteral("auth")) == auth,
            ActionKit::isTrue(*editing, QStringLiteral("hasHeaders"))};
}

Change McpDraft::change(const std::optional<Record>& editing) const
{
    const QString trimmedName = TextRules::trimmed(name);
    // The length is counted in graphemes, so an emoji built from several code points uses one of
    // the 80 places.
    const qsizetype nameLength = TextRules::graphemeCount(trimmedName);
    require(nameLength >= 1 && nameLength <= 80,
            QStringLiteral("Enter a name up to 80 characters."));
    const QString address = TextRules::trimmed(url);
    require(isAddress(address),
            QStringLiteral("Enter the server's full URL, such as https://mcp.example.com/mcp."));
    require((transport == QLatin1String("http") || transport == QLatin1String("sse")) &&
                (auth == oauth || auth == tokenAuth || auth == QLatin1String("none")),
            QStringLiteral("Choose a transport and sign-in."));
    // An empty token passes only when the stored connection has a secret, the same address and
    // token sign-in as well.
    if (auth == tokenAuth)
        require(!token.isEmpty() || keeps(editing).secret,
                QStringLiteral("Enter the bearer token."));

    const QString headerText = TextRules::trimmed(headers);
    const QString trimmedClientId = TextRules::trimmedSpacesAndTabs(clientId);
    // With a new address, saved headers and a saved client secret must be dealt with openly, not
    // dropped silently.
    if (editing && editing->text(QStringLiteral("url")) != address) {
        require(!ActionKit::isTrue(*editing, QStringLiteral("hasHeaders")) || !headerText.isEmpty(),
                QStringLiteral("A new address does not keep the saved headers. Enter them again, "
                               "or {} for none."));
        // An empty client ID gets past this check, as there is then no client for the secret to
        // belong to.
        require(!(auth == oauth && editing->text(QStringLiteral("auth")) == oauth &&
                  ActionKit::isTrue(*editing, QStringLiteral("hasSecret")) &&
                  clientSecret.isEmpty() && !trimmedClientId.isEmpty()),
                QStringLiteral("A new address does not keep the saved client secret. Enter it "
                               "again, or clear the client ID."));
    }

    // Client ID and scope are sent empty for other sign-in methods, so values left in the form
    // from an earlier oauth choice do not reach the server.
    QJsonObject body{{QStringLiteral("name"), trimmedName},
                     {QStringLiteral("url"), address},
                     {QStringLiteral("transport"), transport},
                     {QStringLiteral("auth"), auth},
                     {QStringLiteral("allowLan"), allowLan},
                     {QStringLiteral("clientId"), auth == oauth ? trimmedClientId : QString()},
                     {QStringLiteral("scope"),
                      auth == oauth ? TextRules::trimmedSpacesAndTabs(scope) : QString()}};
    // A secret is added only when typed. Leaving the key out, not sending an empty string, is what
    // marks it as unchanged.
    if (auth == tokenAuth && !token.isEmpty())
        body.insert(QStringLiteral("token"), token);
    if (auth == oauth && !clientSecret.isEmpty())
        body.insert(QStringLiteral("clientSecret"), clientSecret);
    // "{}" clears the saved headers; an empty field keeps them.
    if (!headerText.isEmpty())
        body.insert(QStringLiteral("headers"), headerObject(headerText));

    if (!editing)
        return Change::post(QStringLiteral("/api/mcps"), body);
    return Change::put(
        QStringLiteral("/api/mcps/") +
            ActionKit::uuidSegment(editing->id(), QStringLiteral("Reload the connection.")),
        body);
}
