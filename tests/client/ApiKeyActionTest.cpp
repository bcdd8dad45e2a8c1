/*
 * Pins down the request that each API key action turns into and the input it refuses with a
 * message for the person. The helpers hand back lambdas, so change() runs when a row's lambda is
 * called and can end in a Change or a Refusal. Creation works from an empty record, while rename,
 * rotate and revoke take the id and revision from the listed key. The last test covers the answer
 * to a creation, where a bad secret throws a VudiError.
 */
#include "client/actions/ApiKeyAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// Holds the same UUID as `key` below; the expected paths stop matching if one of the two changes
// alone.
const QString keyPath = QStringLiteral("/api/me/api-keys/0f8fad5b-d9cb-469f-a165-70867728950e");
const char* const key = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "revision": 3})";

const Refusal badName{QStringLiteral("Name the key (up to 80 characters).")};
const Refusal badCap{QStringLiteral("Enter a daily token limit above zero.")};
const Refusal badExpiry{QStringLiteral("Choose 30, 90 or 365 days.")};
const Refusal reloadKeys{QStringLiteral("Reload the keys.")};

// A limit left at nullopt must be absent from the body, which differs from an empty model list,
// sent as []. The lambda copies the pointer `name`, not its characters, so a name made with
// toUtf8().constData() is valid just until the expectCases statement it is written in ends.
auto create(const char* name, std::optional<qint64> cap = std::nullopt,
            std::optional<QStringList> models = std::nullopt,
            std::optional<qint64> expiry = std::nullopt)
{
    return [=] {
        return ApiKeyAction::create(QString::fromUtf8(name), cap, models, expiry).change(Record());
    };
}

auto act(ApiKeyAction action, const char* record_ = key)
{
    return [=] {
        return action.change(record(record_));
    };
}

Change created(const char* body)
{
    return post(QStringLiteral("/api/me/api-keys"), json(body));
}

TEST(ApiKeyActionTest, CreatesAKeyWithOnlyTheLimitsGiven)
{
    const QString eighty(80, QLatin1Char('k'));
    // Rows with two faults fix the order of the checks: name, then cap, then expiry. A blank name
    // with cap 0 gives badName, and cap 0 with 7 days gives badCap. The name is trimmed before it
    // is sent, but model ids go out as given, so " m-1" keeps its space. 5000000000 is above
    // 4294967295, so a 32-bit cap could not hold it.
    expectCases({
        {"a blank name before a bad cap", create(" \n", 0), badName},
        {"81 characters", create(QString(81, QLatin1Char('k')).toUtf8().constData()), badName},
        {"a cap of 0", create("CI", 0), badCap},
        {"a negative cap", create("CI", -5), badCap},
        {"a cap of 0 before a bad expiry", create("CI", 0, std::nullopt, 7), badCap},
        {"7 days", create("CI", std::nullopt, std::nullopt, 7), badExpiry},
        {"180 days", create("CI", std::nullopt, std::nullopt, 180), badExpiry},
        {"only a name, trimmed", create("  CI \n"), created(R"({"name": "CI"})")},
        {"80 characters", create(eighty.toUtf8().constData()),
         post(QStringLiteral("/api/me/api-keys"), QJsonObject{{QStringLiteral("name"), eighty}})},
        {"a cap of 1", create("CI", 1), created(R"({"name": "CI", "dailyTokenCap": 1})")},
        {"a cap beyond 32 bits", create("CI", 5'000'000'000),
         created(R"({"name": "CI", "dailyTokenCap": 5000000000})")},
        {"an empty model list", create("CI", std::nullopt, QStringList()),
         created(R"({"name": "CI", "allowedModelIds": []})")},
        {"models as given",
         create("CI", std::nullopt, QStringList{QStringLiteral("m-2"), QStringLiteral(" m-1")}),
         created(R"({"name": "CI", "allowedModelIds": ["m-2", " m-1"]})")},
        {"30 days", create("CI", std::nullopt, std::nullopt, 30),
         created(R"({"name": "CI", "expiryDays": 30})")},
        {"90 days", create("CI", std::nullopt, std::nullopt, 90),
         created(R"({"name": "CI", "expiryDays": 90})")},
        {"365 days with everything", create("CI", 1000, QStringList{QStringLiteral("m")}, 365),
         created(R"({"name": "CI", "dailyTokenCap": 1000, "allowedModelIds": ["m"],
                     "expiryDays": 365})")},
    });
}

TEST(ApiKeyActionTest, RenamesRotatesAndRevokesTheListedRevision)
{
    for (const ApiKeyAction& action : {ApiKeyAction::rename(QStringLiteral("CI")),
                                       ApiKeyAction::rotate(), ApiKeyAction::revoke()}) {
        // These refusals depend on the listed key, so they are the same for all three actions. The
        // revision must be a JSON number: "3" as text is refused, not converted.
        expectCases({
            {"no id", act(action, R"({"revision": 3})"), reloadKeys},
            {"an id that is not a UUID", act(action, R"({"id": "k-1", "revision": 3})"),
             reloadKeys},
            {"no revision", act(action, R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e"})"),
             reloadKeys},
            {"a text revision",
             act(action, R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "revision": "3"})"),
             reloadKeys},
        });
    }
    // With "{}" and a blank name both checks would fail, and reloadKeys shows that the key is
    // looked at first. Revoking sends nullopt, no body at all, and so no expectedRevision, unlike
    // the other two.
    expectCases({
        {"a stale key before a blank name", act(ApiKeyAction::rename(QStringLiteral(" ")), "{}"),
         reloadKeys},
        {"a blank new name", act(ApiKeyAction::rename(QStringLiteral(" \t"))), badName},
        {"rename", act(ApiKeyAction::rename(QStringLiteral(" Deploy\n"))),
         Change{keyPath,
                QStringLiteral("PATCH"),
                json(R"({"expectedRevision": 3, "name": "Deploy"})"),
                {}}},
        {"rotate", act(ApiKeyAction::rotate()),
         post(keyPath + QStringLiteral("/rotate"), json(R"({"expectedRevision": 3})"))},
        {"revoke sends no body", act(ApiKeyAction::revoke()),
         Change{keyPath, QStringLiteral("DELETE"), std::nullopt, {}}},
    });
}

// An answer to a creation: `prefix` is the key's "prefix" (none leaves it out).
Record issued(const QString& secret, std::optional<QString> prefix,
              const QString& id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"))
{
    QJsonObject key{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("CI")}};
    // An empty QString still inserts an empty "prefix", which keeps the row with an empty prefix
    // apart from the row with none.
    if (prefix)
        key.insert(QStringLiteral("prefix"), *prefix);
    return Record(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("secret"), secret}});
}

TEST(ApiKeyActionTest, TakesOnlyAWellFormedSecretOfTheIssuedKey)
{
    const QString fixed = ApiKeyAction::secretPrefix;
    // The rows below count on 4 + 40 = 44 characters, so a prefix of another length stops the test
    // here instead of quietly changing what the rows test.
    ASSERT_EQ(fixed.size(), 4);
    const QString random = QStringLiteral("Ab3dEf7hIj0lMn4pQr8tUv2xYz6bCd1fGh5jKl9n");
    ASSERT_EQ(random.size(), 40);
    const QString secret = fixed + random;
    const QString ownPrefix = secret.left(12);
    // A secret without the one fixed prefix, whatever the key record says.
    const QString other = QStringLiteral("zz9_") + random;

    // The hyphen, underscore, accented letter and line break each replace one character: left(20)
    // + '-' + mid(21) is 20 + 1 + 23 = 44, so the length stays right and the character alone is at
    // fault. A missing or empty key prefix is accepted, but one that is given must begin the
    // secret.
    const struct
    {
        const char* name;
        Record answer;
        bool accepted;
    } rows[] = {
        {"the key's own prefix", issued(secret, ownPrefix), true},
        {"no prefix on the key", issued(secret, std::nullopt), true},
        {"an empty prefix on the key", issued(secret, QString()), true},
        {"another fixed prefix, as its key says", issued(other, other.left(8)), false},
        {"43 characters", issued(secret.chopped(1), ownPrefix), false},
        {"45 characters", issued(secret + QLatin1Char('a'), ownPrefix), false},
        {"another fixed prefix without a key prefix", issued(other, std::nullopt), false},
        {"another fixed prefix than the key's", issued(other, ownPrefix), false},
        {"a hyphen", issued(secret.left(20) + QLatin1Char('-') + secret.mid(21), ownPrefix), false},
        {"an underscore", issued(secret.left(43) + QLatin1Char('_'), ownPrefix), false},
        {"an accented letter",
         issued(secret.left(30) + QStringLiteral("\u00E9") + secret.mid(31), ownPrefix), false},
        {"a line break", issued(secret.left(43) + QLatin1Char('\n'), ownPrefix), false},
        {"not the key's prefix", issued(secret, fixed + QStringLiteral("XXXX")), false},
        {"a key prefix longer than the secret", issued(secret, secret + QLatin1Char('x')), false},
        {"a key without a UUID id", issued(secret, ownPrefix, QStringLiteral("k-1")), false},
        {"no key", Record(QJsonObject{{QStringLiteral("secret"), secret}}), false},
        {"a key that is not an object",
         Record(QJsonObject{
             {QStringLiteral("key"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")},
             {QStringLiteral("secret"), secret}}),
         false},
        {"no secret",
         Record(QJsonObject{{QStringLiteral("key"),
                             issued(secret, ownPrefix).fields().value(QStringLiteral("key"))}}),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const ApiKeyAction::Issued result = ApiKeyAction::secret(row.answer);
            // Reached when nothing was thrown, so a row meant to be refused fails here; the catch
            // below does the reverse for a row meant to be accepted.
            EXPECT_TRUE(row.accepted) << "accepted";
            EXPECT_EQ(result.secret, row.answer.text(QStringLiteral("secret")));
            EXPECT_EQ(result.key, row.answer.object(QStringLiteral("key")));
        } catch (const VudiError& error) {
            EXPECT_FALSE(row.accepted) << "refused";
            // The message is the same whichever rule failed, and status 0 with an empty code goes
            // with it.
            EXPECT_EQ(
                error.message(),
                QStringLiteral("The new key could not be verified. Revoke it and try again."));
            EXPECT_EQ(error.status(), 0);
            EXPECT_TRUE(error.code().isEmpty());
        }
    }
}

} // namespace
