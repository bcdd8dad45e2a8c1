/*
 * Checks how a form for an SSH connection is filled from a record, validated, and turned into the
 * request that creates or edits the connection. Form fields are plain text, and change() trims and
 * converts them, so most cases set a field to raw text and compare the resulting body or refusal.
 * The helpers start from one valid form and one matching body, and a case states only its
 * differences. Giving a stored connection as well turns the creating POST into a PATCH.
 */
#include "client/actions/SshDraft.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString connections =
    QStringLiteral("/api/git-keys/0f8fad5b-d9cb-469f-a165-70867728950e/connections");
const char* const key = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e"})";
// The id is in upper case and is expected in the path exactly so. The revision must be a number:
// the tests refuse the text "6".
const char* const stored = R"({"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "revision": 6})";

const Refusal reloadKeys{QStringLiteral("Reload the keys.")};
const Refusal incomplete{QStringLiteral("An SSH connection needs an alias, a host and a user.")};
const Refusal badPort{QStringLiteral("Enter a port from 1 to 65535.")};
const Refusal reloadConnection{QStringLiteral("Reload the connection.")};

// Sets only alias and host. The port 22 and the user git come from the form's own defaults, and
// body() below counts on them.
SshDraft draft()
{
    SshDraft form;
    form.alias = QStringLiteral("github");
    form.host = QStringLiteral("github.com");
    return form;
}

// The form is passed by value, so the caller's copy stays as it was and calls can be nested to
// change two fields. The member pointer covers text fields only; trustFirst has to be set
// directly.
SshDraft with(SshDraft form, QString SshDraft::*field, const char* value)
{
    form.*field = QString::fromUtf8(value);
    return form;
}

// Without `editing` the case is a new connection. The lambda keeps the bare pointers and parses
// them when called, so the JSON texts must outlive it, as string literals do.
auto save(SshDraft form, const char* owner = key, std::optional<const char*> editing = {})
{
    return [=] {
        return form.change(record(owner), editing ? std::optional(record(*editing)) : std::nullopt);
    };
}

// The body of the draft above, with `extra` keys added or replaced.
QJsonObject body(const char* extra = "{}")
{
    QJsonObject object = json(R"({"alias": "github", "host": "github.com", "port": 22,
        "user": "git", "jumpId": null, "hostKeys": "", "trustFirst": false, "note": ""})");
    const QJsonObject more = json(extra);
    // insert() replaces the value of a key that is already there, so {"port": 1} changes the 22
    // above and keeps the other fields.
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

TEST(SshDraftTest, StartsWithDefaultsAndFillsFromAConnection)
{
    SshDraft fresh;
    EXPECT_EQ(fresh.port, QStringLiteral("22"));
    EXPECT_EQ(fresh.user, QStringLiteral("git"));
    EXPECT_TRUE(fresh.alias.isEmpty() && fresh.host.isEmpty() && fresh.jumpID.isEmpty() &&
                fresh.hostKeys.isEmpty() && fresh.note.isEmpty());
    EXPECT_FALSE(fresh.trustFirst);

    SshDraft expected;
    expected.alias = QStringLiteral("work");
    expected.host = QStringLiteral("git.test");
    expected.port = QStringLiteral("2222");
    expected.user = QStringLiteral("deploy");
    expected.jumpID = QStringLiteral("j-1");
    expected.hostKeys = QStringLiteral("ssh-ed25519 AAAA1\nrsa AAAA2");
    expected.note = QStringLiteral("office");
    expected.trustFirst = true;
    // The list of host keys becomes text with one "type key" pair per line, and the numeric port
    // becomes text.
    EXPECT_EQ(SshDraft(record(R"({"alias": "work", "host": "git.test", "port": 2222,
        "user": "deploy", "jumpId": "j-1", "note": "office", "trustFirst": true,
        "hostKeys": [{"type": "ssh-ed25519", "key": "AAAA1"}, {"type": "rsa", "key": "AAAA2"}]})")),
              expected);

    SshDraft bare;
    // A record without a user leaves the field empty instead of falling back to git, so the
    // default has to be cleared before comparing. The port "2222" and the trustFirst "yes" have
    // the wrong JSON type and leave the defaults in place.
    bare.user.clear();
    EXPECT_EQ(SshDraft(record(R"({"port": "2222", "trustFirst": "yes"})")), bare);
    EXPECT_EQ(SshDraft(record(R"({"port": 22.5})")).port, QStringLiteral("22"));
}

TEST(SshDraftTest, ChecksTheConnectionInOrder)
{
    SshDraft valid = draft();
    // Rows with two faults fix the order: a bad key id is reported before an empty alias, and a
    // blank user before port 0. A blank field is one with nothing but white space, as " \t" shows.
    expectCases({
        {"a stale key", save(with(valid, &SshDraft::alias, ""), R"({"id": "key"})"), reloadKeys},
        {"no alias", save(with(valid, &SshDraft::alias, " \t")), incomplete},
        {"no host", save(with(valid, &SshDraft::host, "")), incomplete},
        {"no user, as read from a record without one",
         save(SshDraft(record(R"({"alias": "a", "host": "h"})"))), incomplete},
        {"no user and a bad port",
         save(with(with(valid, &SshDraft::user, " "), &SshDraft::port, "0")), incomplete},
        {"port 0", save(with(valid, &SshDraft::port, "0")), badPort},
        {"port 65536", save(with(valid, &SshDraft::port, "65536")), badPort},
        {"a trailing letter", save(with(valid, &SshDraft::port, "22a")), badPort},
        {"an empty port", save(with(valid, &SshDraft::port, "")), badPort},
        {"a port with a line break", save(with(valid, &SshDraft::port, "22\n")), badPort},
        {"an edited connection without a UUID",
         save(valid, key, R"({"id": "github", "revision": 6})"), reloadConnection},
        {"an edited connection without a revision",
         save(valid, key, R"({"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"), reloadConnection},
        {"an edited connection with a text revision",
         save(valid, key, R"({"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "revision": "6"})"),
         reloadConnection},
    });
}

TEST(SshDraftTest, SendsTheNormalisedConnection)
{
    SshDraft full = draft();
    full.alias = QStringLiteral("  GitHub-Work\t");
    full.host = QStringLiteral(" github.com ");
    // Spaces and tabs around the port and a plus sign are accepted, and the number 2222 is sent. A
    // line break is not: the test above refuses "22\n".
    full.port = QStringLiteral(" +2222\t");
    full.user = QStringLiteral("\tdeploy ");
    // The jump id is the one text here that is not trimmed, so " " is sent as it is. Only an empty
    // one becomes null.
    full.jumpID = QStringLiteral(" ");
    full.note = QStringLiteral("\n office \n");
    full.trustFirst = true;

    SshDraft pinned = draft();
    // Outer white space goes and the break between the keys stays. Because keys remain, trustFirst
    // is sent as false although the form says true.
    pinned.hostKeys = QStringLiteral("\n ssh-ed25519 AAAA1\nrsa AAAA2 \n");
    pinned.trustFirst = true;

    SshDraft blankKeys = draft();
    // Nothing is left of this text after trimming, so it counts as having no keys and trustFirst
    // stays true.
    blankKeys.hostKeys = QStringLiteral(" \n\t\n");
    blankKeys.trustFirst = true;

    expectCases({
        {"new, normalised", save(full),
         post(connections, body(R"({"alias": "github-work", "port": 2222, "user": "deploy",
                                    "jumpId": " ", "note": "office", "trustFirst": true})"))},
        {"port 1", save(with(draft(), &SshDraft::port, "1")),
         post(connections, body(R"({"port": 1})"))},
        {"port 65535", save(with(draft(), &SshDraft::port, "65535")),
         post(connections, body(R"({"port": 65535})"))},
        {"a jump host", save(with(draft(), &SshDraft::jumpID, "j-1")),
         post(connections, body(R"({"jumpId": "j-1"})"))},
        {"pinned keys switch first-use trust off", save(pinned),
         post(connections, body(R"({"hostKeys": "ssh-ed25519 AAAA1\nrsa AAAA2"})"))},
        {"blank keys keep first-use trust", save(blankKeys),
         post(connections, body(R"({"trustFirst": true})"))},
        {"an edit carries the revision", save(draft(), key, stored),
         Change{connections + QStringLiteral("/7C9E6679-7425-40DE-944B-E07FC1F90AE7"),
                QStringLiteral("PATCH"),
                body(R"({"expectedRevision": 6})"),
                {}}},
    });
}

} // namespace
