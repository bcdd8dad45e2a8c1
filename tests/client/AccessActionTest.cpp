/*
 * Tests how a permission line and a picked option become either a request for an account-wide rule
 * or a refusal to show, and covers pausing, file retention and the read of the access page. The
 * helpers split each case in two: act() and choose() wrap the call under test, while rule() and
 * options() build what it should yield. expectCases() then takes tables of a case name, a callable
 * and the expected Change or Refusal. The lookups for titles, options, current setting and consent
 * are tested on their own first, since the rule requests depend on the same distinctions.
 */
#include "client/actions/AccessAction.h"
#include "tests/client/ChangeMatchers.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A fixed zone keeps the expected bodies the same on every machine; only the last test reads the
// system's zone.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

// One text answers several causes: an option the permission does not offer, and a revision that is
// missing, text or fractional. The case name is what tells them apart when a row fails.
const Refusal reloadAccess{QStringLiteral("Reload Access.")};
// Expected when a permission that has a consent token would be newly allowed while `confirmed` is
// false.
const Refusal confirmFirst{QStringLiteral("Confirm this first.")};
const Refusal retentionDays{QStringLiteral("Choose 1, 7 or 30 days.")};

// Delays change() until the returned callable runs, so a table can hold refused and accepted
// actions side by side.
auto act(AccessAction action)
{
    // The action has to be captured by copy, because the parameter is gone once act() returns. The
    // zone is a namespace constant and needs no capture.
    return [=] {
        return action.change(berlin);
    };
}

// `line` is the JSON of a permission line as the page holds it, with its setting and revision.
// Confirmation is off by default, so a row that passes `true` is about consent.
auto choose(const char* line, const char* option, bool confirmed = false)
{
    return act(AccessAction::rule(record(line), QString::fromUtf8(option), confirmed));
}

// Takes the whole expected body, so a key that should be absent, such as `timeZone` or
// `confirmed`, is tested simply by leaving it out of the JSON.
Change rule(const char* body)
{
    return Change{QStringLiteral("/api/access/rule"), QStringLiteral("PUT"), json(body), {}};
}

// Builds the expected list from value and label pairs. Lists compare by position, so moving an
// option or rewording its label fails the test as surely as dropping one.
QList<AccessAction::Option> options(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QList<AccessAction::Option> list;
    for (const auto& [value, label] : rows)
        list.append({QString::fromUtf8(value), QString::fromUtf8(label)});
    return list;
}

// Both maps are compared whole, so a permission added to AccessAction fails here until it gets a
// row. QMap sorts by key, which makes the order of the rows irrelevant.
TEST(AccessActionTest, NamesEveryPermissionAndTheTokensOfThoseNeedingConsent)
{
    const QMap<QString, QString> titles{
        {QStringLiteral("chat_post"), QStringLiteral("Post in your chats")},
        {QStringLiteral("room_post"), QStringLiteral("Post in group chats")},
        {QStringLiteral("personal_share"), QStringLiteral("Include your personal material")},
        {QStringLiteral("unprompted_post"), QStringLiteral("Post things it starts on its own")},
        {QStringLiteral("other_project"), QStringLiteral("Use material from your other projects")},
        {QStringLiteral("web_content"), QStringLiteral("Act after reading web pages")},
        {QStringLiteral("voda_work"), QStringLiteral("Work on your computers")},
        {QStringLiteral("unprompted_voda"), QStringLiteral("Computer work it starts on its own")},
        {QStringLiteral("write_files"), QStringLiteral("Change project files")},
        {QStringLiteral("save_files"), QStringLiteral("Save files without your review")},
        {QStringLiteral("decide"), QStringLiteral("Decide instead of asking you")},
        {QStringLiteral("chat_read"), QStringLiteral("Read your chats")}};
    EXPECT_EQ(AccessAction::titles(), titles);
    // Half of the twelve permissions have a token. It is the word a confirmed allow sends, not
    // always the permission's own name: `web_content` sends `web`, but `other_project` sends
    // itself. Those left out, such as `write_files`, can be allowed without consent.
    const QMap<QString, QString> tokens{
        {QStringLiteral("personal_share"), QStringLiteral("personal")},
        {QStringLiteral("unprompted_post"), QStringLiteral("unprompted")},
        {QStringLiteral("other_project"), QStringLiteral("other_project")},
        {QStringLiteral("web_content"), QStringLiteral("web")},
        {QStringLiteral("voda_work"), QStringLiteral("computer")},
        {QStringLiteral("unprompted_voda"), QStringLiteral("computer_unprompted")}};
    EXPECT_EQ(AccessAction::confirmation(), tokens);
}

// The option values matter as much as the labels, because a rule accepts only what its permission
// offers, plus `inherit`. `chat_read` has a plain `allow` with no duration, and `decide` has no
// `deny`.
TEST(AccessActionTest, OffersEachPermissionItsOwnOptionsInOrder)
{
    EXPECT_EQ(AccessAction::options(QStringLiteral("chat_read")),
              options({{"allow", "On"}, {"deny", "Off"}}));
    EXPECT_EQ(AccessAction::options(QStringLiteral("decide")),
              options({{"ask", "Wait for me"},
                       {"allowHour", "Decide and tell me for 1 hour"},
                       {"allowToday", "Decide and tell me today"},
                       {"allowAlways", "Decide and tell me"}}));
    EXPECT_EQ(AccessAction::options(QStringLiteral("save_files")),
              options({{"ask", "Ask before saving"},
                       {"allowHour", "Save without review for 1 hour"},
                       {"allowToday", "Save without review today"},
                       {"allowAlways", "Save without review"},
                       {"deny", "Don't save files"}}));
    const QList<AccessAction::Option> general = options({{"ask", "Ask"},
                                                         {"allowHour", "Allow for 1 hour"},
                                                         {"allowToday", "Allow today"},
                                                         {"allowAlways", "Allow always"},
                                                         {"deny", "Don't allow"}});
    // An unknown or empty permission falls back to the general list instead of an empty one.
    for (const char* permission : {"web_content", "chat_post", "unknown", ""})
        EXPECT_EQ(AccessAction::options(QString::fromUtf8(permission)), general) << permission;
}

// A stored line holds `allow` plus an expiry, while the options name durations, so the two must be
// mapped. An expiry that is non-empty text gives `allowToday`, and a missing, empty or numeric one
// gives `allowAlways`. `chat_read` keeps its plain `allow` even with an expiry. Other settings
// pass through unchanged, including `Allow` in the wrong case, and a missing setting gives an
// empty option.
TEST(AccessActionTest, ShowsALinesSettingAsOneOfItsOptions)
{
    const struct
    {
        const char* line;
        const char* option;
    } rows[] = {
        {R"({"permission": "web_content", "setting": "ask"})", "ask"},
        {R"({"permission": "web_content", "setting": "deny"})", "deny"},
        {R"({"permission": "web_content"})", ""},
        {R"({"permission": "web_content", "setting": "Allow"})", "Allow"},
        {R"({"permission": "chat_read", "setting": "allow", "expiresAt": "2030-01-01T00:00:00Z"})",
         "allow"},
        {R"({"permission": "web_content", "setting": "allow"})", "allowAlways"},
        {R"({"permission": "web_content", "setting": "allow", "expiresAt": ""})", "allowAlways"},
        {R"({"permission": "web_content", "setting": "allow", "expiresAt": 17})", "allowAlways"},
        {R"({"permission": "decide", "setting": "allow", "expiresAt": "2030-01-01T01:00:00Z"})",
         "allowToday"},
    };
    // Prints the JSON of the line on failure, as the rows have no names.
    for (const auto& row : rows)
        EXPECT_EQ(AccessAction::option(record(row.line)), QString::fromUtf8(row.option))
            << row.line;
}

// Consent is needed when three things hold: the permission has a token, the option allows, and the
// line is not allowed already. For example, `web_content` going from `ask` to `allowHour` needs
// it, but from `allow` to `allowAlways` does not. A line without a setting counts as not allowed,
// as the `voda_work` row shows.
TEST(AccessActionTest, AsksForConsentOnlyForANewAllowOfAGuardedPermission)
{
    const struct
    {
        const char* line;
        const char* option;
        bool needed;
    } rows[] = {
        {R"({"permission": "web_content", "setting": "ask"})", "allowHour", true},
        {R"({"permission": "web_content", "setting": "deny"})", "allowAlways", true},
        {R"({"permission": "voda_work"})", "allowToday", true},
        {R"({"permission": "web_content", "setting": "allow"})", "allowAlways", false},
        {R"({"permission": "web_content", "setting": "ask"})", "deny", false},
        {R"({"permission": "web_content", "setting": "ask"})", "inherit", false},
        {R"({"permission": "chat_read", "setting": "deny"})", "allow", false},
        {R"({"permission": "write_files", "setting": "ask"})", "allowAlways", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AccessAction::needsConfirmation(record(row.line), QString::fromUtf8(row.option)),
                  row.needed)
            << row.line << ' ' << row.option;
}

// An option splits into `policy` and `until`: `allowHour` becomes `allow` with `hour`, and
// `allowAlways` becomes `allow` with `forever`. The zone goes along only for `hour` and `today`.
// The line's revision is sent back as `expectedRevision`, and 0 is a valid one.
TEST(AccessActionTest, SetsAnAccountWideRule)
{
    // A guarded permission that is not allowed yet, so each allow of it needs confirmation.
    const char* webAsk = R"({"permission": "web_content", "setting": "ask", "revision": 3})";
    // The same permission already allowed until a date. Moving it to `allowAlways` goes out
    // unconfirmed and without a `confirmed` key.
    const char* webAllowed = R"({"permission": "web_content", "setting": "allow", "revision": 3,
                                 "expiresAt": "2030-01-01T00:00:00Z"})";
    // The token depends on the choice as well as on the flag: with `confirmed` set, `allowHour` on
    // `webAsk` sends `["web"]`, while `ask` sends no `confirmed` key at all.
    expectCases({
        {"an option no list offers", choose(webAsk, "allow"), reloadAccess},
        {"an option of another permission",
         choose(R"({"permission": "decide", "revision": 1})", "deny"), reloadAccess},
        {"an option in another case", choose(webAsk, "Ask"), reloadAccess},
        {"no revision", choose(R"({"permission": "write_files"})", "ask"), reloadAccess},
        {"a text revision", choose(R"({"permission": "write_files", "revision": "3"})", "ask"),
         reloadAccess},
        {"a fractional revision",
         choose(R"({"permission": "write_files", "revision": 3.5})", "ask"), reloadAccess},
        {"an unconfirmed allow of a guarded permission", choose(webAsk, "allowHour"), confirmFirst},
        {"ask", choose(R"({"permission": "write_files", "revision": 2})", "ask"),
         rule(R"({"permission": "write_files", "scope": {"level": "account"},
                  "expectedRevision": 2, "policy": "ask"})")},
        {"inherit is taken although no list holds it",
         choose(R"({"permission": "write_files", "revision": 2})", "inherit"),
         rule(R"({"permission": "write_files", "scope": {"level": "account"},
                  "expectedRevision": 2, "policy": "inherit"})")},
        {"deny", choose(R"({"permission": "save_files", "revision": 0})", "deny"),
         rule(R"({"permission": "save_files", "scope": {"level": "account"},
                  "expectedRevision": 0, "policy": "deny"})")},
        {"allow for an hour names the zone",
         choose(R"({"permission": "write_files", "revision": 2})", "allowHour"),
         rule(R"({"permission": "write_files", "scope": {"level": "account"},
                  "expectedRevision": 2, "policy": "allow", "until": "hour",
                  "timeZone": "Europe/Berlin"})")},
        {"allow today names the zone",
         choose(R"({"permission": "decide", "revision": 2})", "allowToday"),
         rule(R"({"permission": "decide", "scope": {"level": "account"},
                  "expectedRevision": 2, "policy": "allow", "until": "today",
                  "timeZone": "Europe/Berlin"})")},
        {"allow always has no zone",
         choose(R"({"permission": "write_files", "revision": 2})", "allowAlways"),
         rule(R"({"permission": "write_files", "scope": {"level": "account"},
                  "expectedRevision": 2, "policy": "allow", "until": "forever"})")},
        {"reading chats is allowed for ever, without consent",
         choose(R"({"permission": "chat_read", "setting": "deny", "revision": 4})", "allow"),
         rule(R"({"permission": "chat_read", "scope": {"level": "account"},
                  "expectedRevision": 4, "policy": "allow", "until": "forever"})")},
        {"a confirmed allow carries its token", choose(webAsk, "allowHour", true),
         rule(R"({"permission": "web_content", "scope": {"level": "account"},
                  "expectedRevision": 3, "policy": "allow", "until": "hour",
                  "timeZone": "Europe/Berlin", "confirmed": ["web"]})")},
        {"changing how long an allow lasts needs no new consent", choose(webAllowed, "allowAlways"),
         rule(R"({"permission": "web_content", "scope": {"level": "account"},
                  "expectedRevision": 3, "policy": "allow", "until": "forever"})")},
        {"a confirmed ask carries no token", choose(webAsk, "ask", true),
         rule(R"({"permission": "web_content", "scope": {"level": "account"},
                  "expectedRevision": 3, "policy": "ask"})")},
    });
}

// Retention is a closed set of 1, 7 and 30 days, not a range: 2 lies between accepted values and
// is still refused, as are 0 and -7.
TEST(AccessActionTest, PausesAndKeepsSavedFiles)
{
    // The revision is fixed at 9 to match the 9 passed in each retention call below; change both
    // together.
    const auto retention = [](qint64 days) {
        return Change{QStringLiteral("/api/access/files"),
                      QStringLiteral("PUT"),
                      QJsonObject{{QStringLiteral("retentionDays"), days},
                                  {QStringLiteral("expectedRevision"), 9}},
                      {}};
    };
    // Pause and retention also go through act() and so receive a zone, but their bodies must not
    // contain it. The read has no body at all, which differs from an empty object.
    expectCases({
        {"pause", act(AccessAction::pause(true, 5)),
         Change{QStringLiteral("/api/access/pause"),
                QStringLiteral("PUT"),
                json(R"({"paused": true, "expectedRevision": 5})"),
                {}}},
        {"resume", act(AccessAction::pause(false, 0)),
         Change{QStringLiteral("/api/access/pause"),
                QStringLiteral("PUT"),
                json(R"({"paused": false, "expectedRevision": 0})"),
                {}}},
        {"1 day", act(AccessAction::retention(1, 9)), retention(1)},
        {"7 days", act(AccessAction::retention(7, 9)), retention(7)},
        {"30 days", act(AccessAction::retention(30, 9)), retention(30)},
        {"2 days", act(AccessAction::retention(2, 9)), retentionDays},
        {"0 days", act(AccessAction::retention(0, 9)), retentionDays},
        {"-7 days", act(AccessAction::retention(-7, 9)), retentionDays},
        {"the overview", [] { return AccessAction::overview(); },
         Change{QStringLiteral("/api/access"), QStringLiteral("GET"), std::nullopt, {}}},
    });
}

// `allowToday` is picked because its body carries a zone, and `decide` because it has no token and
// so passes unconfirmed.
TEST(AccessActionTest, WithoutAZoneUsesTheSystemsZone)
{
    const Change change = AccessAction::rule(record(R"({"permission": "decide", "revision": 1})"),
                                             QStringLiteral("allowToday"), false)
                              .change();
    // Compared with the zone of the machine running the test, since a literal name would pass only
    // in one place. The body is optional in a Change, but a rule request has one to dereference.
    EXPECT_EQ(change.body->value(QStringLiteral("timeZone")).toString(),
              QString::fromUtf8(QTimeZone::systemTimeZone().id()));
}

} // namespace
