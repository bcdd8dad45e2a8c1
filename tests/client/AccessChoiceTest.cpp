/*
 * Tests the access rule stored for a single coworker: which choices a rule offers, and what
 * request or refusal a choice leads to. An AccessChoice pairs a policy with an optional duration,
 * and change() joins it with the rule's record, the coworker's id, the confirmation and a zone.
 * stored() builds the expected body from fixed keys plus those under test, so its cases must use
 * the coworker and permission it fixes. Here the consent token comes from the rule's own `confirm`
 * field.
 */
#include "client/actions/AccessChoice.h"
#include "tests/client/ChangeMatchers.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Appears in an expected body only for `today`; an allow for an hour is sent without a zone.
const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));
// Used by both choose() and stored(), so the id sent and the id expected stay equal. It must be a
// well-formed UUID, or each case would end in the refusal below.
const QString coworkerId = QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8");

// Shared by four causes: a coworker id that is no UUID, an empty permission, a rule that does not
// apply, and an unknown policy.
const Refusal unavailable{QStringLiteral("This rule is not available here.")};
const Refusal confirmChoice{QStringLiteral("Confirm this choice first.")};

// The defaults describe an ordinary unconfirmed choice for a valid coworker, so a row spells out
// only what it varies.
auto choose(AccessChoice choice, const char* rule, bool confirmed = false,
            QString coworker = coworkerId)
{
    // The JSON is parsed when the callable runs, and only the pointer is captured. `rule` must
    // therefore outlive the table, as string literals do.
    return [=] {
        return choice.change(record(rule), coworker, confirmed, tokyo);
    };
}

// The duration is passed on unchecked, which lets a case try an unknown one such as `week`.
AccessChoice allow(const char* until)
{
    return AccessChoice(QStringLiteral("allow"), QString::fromUtf8(until));
}

// The body of a stored choice; `extra` holds the keys that vary from case to case.
Change stored(const char* policy, qint64 revision, const char* extra)
{
    // `extra` goes in first and insert() replaces an existing key, so it can add keys such as
    // `until` or `ruleId` but cannot override the fixed ones below.
    QJsonObject body = json(extra);
    body.insert(QStringLiteral("permission"), QStringLiteral("web_content"));
    body.insert(QStringLiteral("scope"),
                QJsonObject{{QStringLiteral("level"), QStringLiteral("coworker")}});
    body.insert(QStringLiteral("coworker"), QJsonObject{{QStringLiteral("profileId"), coworkerId}});
    body.insert(QStringLiteral("policy"), QString::fromUtf8(policy));
    body.insert(QStringLiteral("expectedRevision"), revision);
    return Change{QStringLiteral("/api/access/rule"), QStringLiteral("PUT"), body, {}};
}

// Has no `confirm` field, so allowing it needs no confirmation although the permission is
// `web_content`. Cases about consent write their own record with a token.
const char* const webRule =
    R"({"permission": "web_content", "revision": 4, "ruleId": "r-1", "applies": true})";

// Durations matter only for `allow`: `today` is dropped from a deny, and the unknown `week` is
// left out while the allow itself is still sent. Only a boolean false in `applies` refuses a rule;
// the text `no` passes.
TEST(AccessChoiceTest, StoresACoworkersOwnChoice)
{
    const AccessChoice ask(QStringLiteral("ask"));
    expectCases({
        {"a coworker id that is not a UUID", choose(ask, webRule, false, QStringLiteral("tavro")),
         unavailable},
        {"an empty permission", choose(ask, R"({"revision": 4})"), unavailable},
        {"a rule that does not apply",
         choose(ask, R"({"permission": "web_content", "applies": false})"), unavailable},
        {"an unknown policy", choose(AccessChoice(QStringLiteral("Allow")), webRule), unavailable},
        {"an unconfirmed allow with a token",
         choose(allow("hour"), R"({"permission": "web_content", "confirm": "web"})"),
         confirmChoice},
        {"ask", choose(ask, webRule), stored("ask", 4, R"({"ruleId": "r-1"})")},
        {"applies as text passes",
         choose(ask, R"({"permission": "web_content", "applies": "no", "revision": 4})"),
         stored("ask", 4, "{}")},
        {"an upper-case coworker id is sent unchanged",
         [] {
             // Written out in full because stored() inserts the lower-case id. The id is accepted
             // in either case and must go out exactly as given.
             return AccessChoice(QStringLiteral("deny"))
                 .change(record(R"({"permission": "web_content", "revision": 1})"),
                         QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), false, tokyo);
         },
         Change{QStringLiteral("/api/access/rule"),
                QStringLiteral("PUT"),
                json(R"({"permission": "web_content", "scope": {"level": "coworker"},
                         "coworker": {"profileId": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8"},
                         "policy": "deny", "expectedRevision": 1})"),
                {}}},
        {"inherit", choose(AccessChoice(QStringLiteral("inherit")), webRule),
         stored("inherit", 4, R"({"ruleId": "r-1"})")},
        {"how long is ignored for a deny",
         choose(AccessChoice(QStringLiteral("deny"), QStringLiteral("today")), webRule),
         stored("deny", 4, R"({"ruleId": "r-1"})")},
        {"allow for an hour has no zone", choose(allow("hour"), webRule),
         stored("allow", 4, R"({"until": "hour", "ruleId": "r-1"})")},
        {"allow today names the zone", choose(allow("today"), webRule),
         stored("allow", 4, R"({"until": "today", "timeZone": "Asia/Tokyo", "ruleId": "r-1"})")},
        {"allow for ever", choose(allow("forever"), webRule),
         stored("allow", 4, R"({"until": "forever", "ruleId": "r-1"})")},
        {"an unknown length is left out", choose(allow("week"), webRule),
         stored("allow", 4, R"({"ruleId": "r-1"})")},
        {"no length", choose(AccessChoice(QStringLiteral("allow")), webRule),
         stored("allow", 4, R"({"ruleId": "r-1"})")},
        {"a confirmed allow carries the rule's token",
         choose(allow("hour"),
                R"({"permission": "web_content", "confirm": "web", "revision": 4,
                    "ruleId": "r-1"})",
                true),
         stored("allow", 4, R"({"until": "hour", "confirmed": ["web"], "ruleId": "r-1"})")},
        {"a token is not asked for when not allowing",
         choose(ask, R"({"permission": "web_content", "confirm": "web", "revision": 4})"),
         stored("ask", 4, "{}")},
    });
}

// The rule id is sent only with a positive revision. Without a usable revision, `expectedRevision`
// is 0 and `ruleId` is an explicit null. With revision 2 and no id the key is absent, and with -1
// it is null if the record had an id and absent if not. Null and absent are different bodies, so
// the expected JSON must keep them apart.
TEST(AccessChoiceTest, NamesTheRuleOnlyWhenItHasARevision)
{
    const AccessChoice ask(QStringLiteral("ask"));
    expectCases({
        {"no revision: a null rule id",
         choose(ask, R"({"permission": "web_content", "ruleId": "r-1"})"),
         stored("ask", 0, R"({"ruleId": null})")},
        {"a text revision counts as none",
         choose(ask, R"({"permission": "web_content", "revision": "4", "ruleId": "r-1"})"),
         stored("ask", 0, R"({"ruleId": null})")},
        {"revision 0 without a rule id", choose(ask, R"({"permission": "web_content"})"),
         stored("ask", 0, R"({"ruleId": null})")},
        {"a positive revision without a rule id",
         choose(ask, R"({"permission": "web_content", "revision": 2})"), stored("ask", 2, "{}")},
        {"a positive revision with a rule id",
         choose(ask, R"({"permission": "web_content", "revision": 2, "ruleId": "r-9"})"),
         stored("ask", 2, R"({"ruleId": "r-9"})")},
        {"a negative revision with a rule id",
         choose(ask, R"({"permission": "web_content", "revision": -1, "ruleId": "r-9"})"),
         stored("ask", -1, R"({"ruleId": null})")},
        {"a negative revision without a rule id",
         choose(ask, R"({"permission": "web_content", "revision": -1})"), stored("ask", -1, "{}")},
    });
}

// The inherited entry comes first, and only when `inherit` is an object with a non-empty label,
// which is shown as it stands. The rest depends on the permission.
TEST(AccessChoiceTest, OffersTheChoicesOfARuleWithWhatItInheritsFirst)
{
    using Labelled = AccessChoice::Labelled;
    const AccessChoice ask(QStringLiteral("ask"));
    const AccessChoice deny(QStringLiteral("deny"));
    const auto label = [](const char* text) {
        return QString::fromUtf8(text);
    };

    EXPECT_EQ(
        AccessChoice::coworker(
            record(R"({"permission": "decide", "inherit": {"label": "Team default: Ask"}})")),
        (QList<Labelled>{{label("Team default: Ask"), AccessChoice(QStringLiteral("inherit"))},
                         {label("Wait for me"), ask},
                         {label("Decide for 1 hour"), allow("hour")},
                         {label("Decide today"), allow("today")},
                         {label("Always decide and tell me"), allow("forever")}}));
    // One fewer than the five entries above, as there is no inherited label to offer.
    EXPECT_EQ(AccessChoice::coworker(record(R"({"permission": "decide"})")).size(), 4);
    // `inherit` is plain text here instead of an object, so it adds no entry.
    EXPECT_EQ(AccessChoice::coworker(record(R"({"permission": "save_files", "inherit": "x"})")),
              (QList<Labelled>{{label("Ask before saving"), ask},
                               {label("Save without review for 1 hour"), allow("hour")},
                               {label("Save without review today"), allow("today")},
                               {label("Always save without review"), allow("forever")},
                               {label("Don't save files"), deny}}));
    // The list for a permission without wording of its own. It is also expected for a record with
    // no permission, whose blank inherited label adds nothing.
    const QList<Labelled> general{{label("Ask every time"), ask},
                                  {label("Allow for 1 hour"), allow("hour")},
                                  {label("Allow today"), allow("today")},
                                  {label("Allow always"), allow("forever")},
                                  {label("Don't allow"), deny}};
    EXPECT_EQ(AccessChoice::coworker(record(R"({"permission": "web_content"})")), general);
    EXPECT_EQ(AccessChoice::coworker(record(R"({"inherit": {"label": ""}})")), general);
}

} // namespace
