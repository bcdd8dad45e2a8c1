/*
 * Checks the requests that GitKeyAction builds for creating, checking and deleting SSH keys, the
 * refusals it gives for bad input, and the text it makes of host keys. Each action is made from
 * what the user typed or picked and is then applied to a key record through change. The table rows
 * run that step and compare the Change or Refusal that comes out. Creating is the one action here
 * that works without an existing key.
 */
#include "client/actions/GitKeyAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString keyPath = QStringLiteral("/api/git-keys/0f8fad5b-d9cb-469f-a165-70867728950e");
const char* const managedKey =
    R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "canManage": true})";
// The same key without canManage, which has to be read as not being allowed to delete it.
const char* const sharedKey = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e"})";

const Refusal badName{QStringLiteral("Name the key (up to 80 characters).")};
const Refusal reloadKeys{QStringLiteral("Reload the keys.")};
const Refusal badHost{QStringLiteral("Enter a host and a port from 1 to 65535.")};
const Refusal notOwner{QStringLiteral("Only the project owner can delete this key.")};

// The default key may be managed, so a row meets the ownership refusal only when it passes another
// key.
auto act(GitKeyAction action, const char* key = managedKey)
{
    return [=] {
        return action.change(record(key));
    };
}

auto check(const char* host, const char* port)
{
    return act(GitKeyAction::checkHost(QString::fromUtf8(host), QString::fromUtf8(port)));
}

// The port is expected as a JSON number although it was typed as text: "22" goes out as 22.
Change checked(const char* host, qint64 port)
{
    return post(keyPath + QStringLiteral("/check-host"),
                QJsonObject{{QStringLiteral("host"), QString::fromUtf8(host)},
                            {QStringLiteral("port"), port}});
}

TEST(GitKeyActionTest, CreatesAPersonalOrProjectKey)
{
    const auto create = [](QString name, std::optional<QString> project = std::nullopt) {
        return [=] {
            // An empty record is enough, since the key does not exist yet and nothing is read from
            // an earlier one.
            return GitKeyAction::create(name, project).change(Record());
        };
    };
    // The limit includes 80 itself: 80 letters are sent and 81 are refused. A missing project and
    // an empty project text both end up as a null projectId, which makes the key personal.
    const QString eighty(80, QLatin1Char('k'));
    expectCases({
        {"a blank name", create(QStringLiteral(" \n\t")), badName},
        {"81 characters", create(eighty + QLatin1Char('k')), badName},
        {"personal, trimmed", create(QStringLiteral("  Deploy \n")),
         post(QStringLiteral("/api/git-keys"), json(R"({"name": "Deploy", "projectId": null})"))},
        {"80 characters", create(eighty),
         post(QStringLiteral("/api/git-keys"),
              QJsonObject{{QStringLiteral("name"), eighty},
                          {QStringLiteral("projectId"), QJsonValue::Null}})},
        {"an empty project is personal", create(QStringLiteral("Deploy"), QString()),
         post(QStringLiteral("/api/git-keys"), json(R"({"name": "Deploy", "projectId": null})"))},
        {"a project key", create(QStringLiteral("Deploy"), QStringLiteral("p-1")),
         post(QStringLiteral("/api/git-keys"), json(R"({"name": "Deploy", "projectId": "p-1"})"))},
    });
}

TEST(GitKeyActionTest, EveryOtherActionNeedsTheKeysId)
{
    // Host, port, connection id and canManage are all good here, so the refusal can come only from
    // the key's own id.
    for (const GitKeyAction& action :
         {GitKeyAction::checkHost(QStringLiteral("h"), QStringLiteral("22")),
          GitKeyAction::removeConnection(
              record(R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e"})")),
          GitKeyAction::deleteKey()}) {
        expectCases({
            {"no id", act(action, R"({"canManage": true})"), reloadKeys},
            {"an id that is not a UUID", act(action, R"({"id": "key-1", "canManage": true})"),
             reloadKeys},
        });
    }
}

TEST(GitKeyActionTest, ChecksAHostAtAPortAsTyped)
{
    // A port is decimal digits with an optional plus sign, from 1 to 65535: "+65535" gives 65535
    // and "0022" gives 22, not an octal value. Spaces around the port are refused, whereas the
    // host is trimmed of spaces and tabs, so " \t " is left empty and refused. A line break is not
    // trimmed and goes out with the host.
    expectCases({
        {"an empty port", check("git.test", ""), badHost},
        {"a port with a leading space", check("git.test", " 22"), badHost},
        {"a port with a trailing letter", check("git.test", "22a"), badHost},
        {"port 0", check("git.test", "0"), badHost},
        {"port 65536", check("git.test", "65536"), badHost},
        {"a negative port", check("git.test", "-22"), badHost},
        {"a port beyond 64 bits", check("git.test", "99999999999999999999"), badHost},
        {"a sign alone", check("git.test", "+"), badHost},
        {"a blank host", check(" \t ", "22"), badHost},
        {"port 1", check("git.test", "1"), checked("git.test", 1)},
        {"port 65535 with a plus sign", check("git.test", "+65535"), checked("git.test", 65535)},
        {"leading zeros", check("git.test", "0022"), checked("git.test", 22)},
        {"the host loses spaces and tabs", check("\t git.test ", "22"), checked("git.test", 22)},
        {"line breaks stay in the host", check("git.test\n", "22"), checked("git.test\n", 22)},
    });
}

TEST(GitKeyActionTest, RemovesAConnectionAndDeletesAManagedKey)
{
    // Two ids meet in this request: the key's id comes from the record given to change, the
    // connection's id from the record given here.
    const auto remove = [](const char* connection) {
        return act(GitKeyAction::removeConnection(record(connection)));
    };
    // Both ids have to be UUIDs, and a bad connection id gets the same refusal as a bad key id.
    // The connection's id keeps its capital letters in the path. Only the JSON value true in
    // canManage allows deleting, so the text "true" is refused.
    expectCases({
        {"a connection without a UUID", remove(R"({"id": "github"})"), reloadKeys},
        {"a connection", remove(R"({"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"),
         Change{keyPath + QStringLiteral("/connections/7C9E6679-7425-40DE-944B-E07FC1F90AE7"),
                QStringLiteral("DELETE"),
                std::nullopt,
                {}}},
        {"a key without canManage", act(GitKeyAction::deleteKey(), sharedKey), notOwner},
        {"canManage as text",
         act(GitKeyAction::deleteKey(),
             R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "canManage": "true"})"),
         notOwner},
        {"a managed key", act(GitKeyAction::deleteKey()),
         Change{keyPath, QStringLiteral("DELETE"), std::nullopt, {}}},
    });
}

TEST(GitKeyActionTest, WritesHostKeysOnePerLine)
{
    // Lines are joined by a line break with none at the end, so an empty list gives an empty
    // string.
    EXPECT_EQ(GitKeyAction::hostKeysText({}), QString());
    EXPECT_EQ(GitKeyAction::hostKeysText({record(R"({"type": "ssh-ed25519", "key": "AAAA1"})"),
                                          record(R"({"type": "ecdsa", "key": "AAAA2"})")}),
              QStringLiteral("ssh-ed25519 AAAA1\necdsa AAAA2"));
    // A missing type or a key that is not text becomes empty, but the space between them stays: "
    // AAAA1" and "rsa ".
    EXPECT_EQ(GitKeyAction::hostKeysText(
                  {record(R"({"key": "AAAA1"})"), record(R"({"type": "rsa", "key": 5})")}),
              QStringLiteral(" AAAA1\nrsa "));
}

} // namespace
