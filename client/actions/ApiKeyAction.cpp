/*
 * Builds the requests that create, rename, rotate or revoke a personal API key, and checks the
 * secret that comes back. A factory only stores its input; change() validates it and builds the
 * Change, reading the key record for all kinds but a creation. Once a creation or rotation is
 * answered, secret() tests the answer and returns the key and its secret together, or throws.
 */
#include "client/actions/ApiKeyAction.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <algorithm>

using ActionKit::require;

namespace {

// The whole secret, prefix included: 4 characters of "vqk_" and 40 letters or digits.
constexpr qsizetype secretLength = 44;

// Used by create and rename alike, so both send the trimmed name and keep the same limit.
QString checkedName(const QString& typed)
{
    const QString name = TextRules::trimmed(typed);
    const qsizetype length = TextRules::graphemeCount(name);
    require(length >= 1 && length <= 80, QStringLiteral("Name the key (up to 80 characters)."));
    return name;
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

const QString ApiKeyAction::secretPrefix = QStringLiteral("vqk_");

ApiKeyAction ApiKeyAction::create(QString name, std::optional<qint64> dailyTokenCap,
                                  std::optional<QStringList> models,
                                  std::optional<qint64> expiryDays)
{
    ApiKeyAction action(Kind::Create);
    action.m_name = std::move(name);
    action.m_dailyTokenCap = dailyTokenCap;
    action.m_models = std::move(models);
    action.m_expiryDays = expiryDays;
    return action;
}

ApiKeyAction ApiKeyAction::rename(QString name)
{
    ApiKeyAction action(Kind::Rename);
    action.m_name = std::move(name);
    return action;
}

ApiKeyAction ApiKeyAction::rotate()
{
    return ApiKeyAction(Kind::Rotate);
}

ApiKeyAction ApiKeyAction::revoke()
{
    return ApiKeyAction(Kind::Revoke);
}

Change ApiKeyAction::change(const Record& key) const
{
    // A creation has no key yet, so it must leave before the id and revision are checked.
    if (m_kind == Kind::Create)
        return createChange();

    const QString reload = QStringLiteral("Reload the keys.");
    const QString path =
        QStringLiteral("/api/me/api-keys/") + ActionKit::uuidSegment(key.id(), reload);
    // A revoke does not send the revision, but a key without one is a stale list all the same.
    const std::optional<qint64> revision = ActionKit::wholeNumber(key, QStringLiteral("revision"));
    require(revision.has_value(), reload);
    switch (m_kind) {
    // Already handled above; listed so that the switch names each kind.
    case Kind::Create:
        break;
    case Kind::Rename:
        return Change::patch(path, QJsonObject{{QStringLiteral("expectedRevision"), *revision},
                                               {QStringLiteral("name"), checkedName(m_name)}});
    case Kind::Rotate:
        return Change::post(path + QStringLiteral("/rotate"),
                            QJsonObject{{QStringLiteral("expectedRevision"), *revision}});
    case Kind::Revoke:
        return Change::remove(path);
    }
    Q_UNREACHABLE();
}

Change ApiKeyAction::createChange() const
{
    const QString name = checkedName(m_name);
    require(!m_dailyTokenCap || *m_dailyTokenCap >= 1,
            QStringLiteral("Enter a daily token limit above zero."));
    // No expiry at all passes and is left out of the body; 60 days is refused.
    require(!m_expiryDays || *m_expiryDays == 30 || *m_expiryDays == 90 || *m_expiryDays == 365,
            QStringLiteral("Choose 30, 90 or 365 days."));

    QJsonObject body{{QStringLiteral("name"), name}};
    if (m_dailyTokenCap)
        body.insert(QStringLiteral("dailyTokenCap"), *m_dailyTokenCap);
    // A list that is present but empty is sent as an empty array, which differs from leaving the
    // field out.
    if (m_models)
        body.insert(QStringLiteral("allowedModelIds"), QJsonArray::fromStringList(*m_models));
    if (m_expiryDays)
        body.insert(QStringLiteral("expiryDays"), *m_expiryDays);
    return Change::post(QStringLiteral("/api/me/api-keys"), body);
}

ApiKeyAction::Issued ApiKeyAction::secret(const Record& answer)
{
    const Record key = answer.object(QStringLiteral("key"));
    const QString secret = answer.text(QStringLiteral("secret"));
    const QString keyPrefix = key.text(QStringLiteral("prefix"));

    // The secret itself never goes into the refusal.
    const QString unverified =
        QStringLiteral("The new key could not be verified. Revoke it and try again.");
    require(TextRules::isUuid(key.id()), unverified);
    // The exact length comes first, so the rest after the prefix is known to be 40 characters;
    // all_of alone would accept an empty rest.
    require(secret.size() == secretLength && secret.startsWith(secretPrefix), unverified);
    const QStringView random = QStringView(secret).mid(secretPrefix.size());
    require(std::all_of(random.begin(), random.end(), isAsciiLetterOrDigit), unverified);
    // Ties the secret to the key it came with: if the record carries a prefix, the secret must
    // begin with it. Without one, the general prefix is tested again, which already holds at this
    // point.
    require(secret.startsWith(keyPrefix.isEmpty() ? secretPrefix : keyPrefix), unverified);
    return Issued{key, secret};
}
