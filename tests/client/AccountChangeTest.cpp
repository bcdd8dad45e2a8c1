/*
 * Tests the requests behind the account settings: profile fields, the password, the activity email
 * switches, and the reads that fill those pages. Each helper wraps a call to AccountChange in a
 * callable, and expectCases() sets its result against a Change or a Refusal. Profile, password and
 * preferences all end in the same PATCH, so they differ in what they check beforehand, not in
 * where they send it. Text typed by the user must reach the body unaltered.
 */
#include "client/actions/AccountChange.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const Refusal nothing{QStringLiteral("Nothing to save.")};
// Keeps a password change out of the general profile save, which has no repetition or length to
// check.
const Refusal ownForm{QStringLiteral("Change the password with its own form.")};
const Refusal enterCurrent{QStringLiteral("Enter your current password.")};
const Refusal tooShort{QStringLiteral("Use at least 10 characters.")};
const Refusal mismatch{QStringLiteral("The new passwords do not match.")};
// Given for an unknown switch name as well as for a server where `available` is missing or not
// truly on.
const Refusal noEmails{QStringLiteral("Activity emails are not set up on this server.")};
// Blocks the categories, but not the main switch, while the address is pending or unconfirmed.
const Refusal confirmAddress{QStringLiteral("Confirm your email address first.")};

// The expected request of all three savers, so a change of endpoint or method is made here once.
Change patchMe(const QJsonObject& body)
{
    return Change{QStringLiteral("/api/auth/me"), QStringLiteral("PATCH"), body, {}};
}

auto me(const char* fields)
{
    return [=] {
        return AccountChange::me(json(fields));
    };
}

// `devices` is off by default, yet an accepted change still sends `signOutDevices` as false
// instead of leaving it out.
auto password(QString current, QString next, QString confirm, bool devices = false)
{
    return [=] {
        return AccountChange::password(current, next, confirm, devices);
    };
}

auto email(const char* settings, const char* key, bool value)
{
    return [=] {
        return AccountChange::email(record(settings), QString::fromUtf8(key), value);
    };
}

// `body` must list all five switches, since the request replaces the full set even when one was
// touched.
Change emails(const char* body)
{
    return Change{
        QStringLiteral("/api/notifications/email"), QStringLiteral("PUT"), json(body), {}};
}

// The presence of `currentPassword` is what marks a password change. A lone `newPassword` goes out
// like an ordinary field.
TEST(AccountChangeTest, ChangesProfileFieldsAsGiven)
{
    expectCases({
        {"no fields", me("{}"), nothing},
        {"a password change", me(R"({"name": "Ada", "currentPassword": "x"})"), ownForm},
        {"fields go out untrimmed", me(R"({"name": " Ada ", "theme": "dark"})"),
         patchMe(json(R"({"name": " Ada ", "theme": "dark"})"))},
        {"only the current password marks a password change",
         me(R"({"newPassword": "abcdefghij"})"), patchMe(json(R"({"newPassword": "abcdefghij"})"))},
    });
}

// The current password is checked first: the first row also has a short new password and a wrong
// repetition, but gets the refusal about the current one. Only an empty current password is
// refused, so three spaces pass.
TEST(AccountChangeTest, ChangesThePasswordWithTheCurrentOne)
{
    const QString ten = QStringLiteral("abcdefghij");
    // Ten user-perceived characters, twenty UTF-16 units and more bytes.
    const QString emoji = QString(QStringLiteral("\U0001F600")).repeated(10);
    // Each flag is two code points of two UTF-16 units, so nine flags make 36 units but only nine
    // characters, and are refused. Counting units or code points would wrongly accept them.
    const QString flags = QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(9);
    expectCases({
        {"no current password", password({}, QStringLiteral("abc"), QStringLiteral("x")),
         enterCurrent},
        {"nine characters", password(QStringLiteral("old"), ten.left(9), ten.left(9)), tooShort},
        {"nine flags of four units each", password(QStringLiteral("old"), flags, flags), tooShort},
        {"repetition with a trailing space",
         password(QStringLiteral("old"), ten, ten + QLatin1Char(' ')), mismatch},
        {"a current password of spaces passes", password(QStringLiteral("   "), ten, ten, true),
         patchMe(QJsonObject{{QStringLiteral("currentPassword"), QStringLiteral("   ")},
                             {QStringLiteral("newPassword"), ten},
                             {QStringLiteral("signOutDevices"), true}})},
        {"ten emoji", password(QStringLiteral("old"), emoji, emoji),
         patchMe(QJsonObject{{QStringLiteral("currentPassword"), QStringLiteral("old")},
                             {QStringLiteral("newPassword"), emoji},
                             {QStringLiteral("signOutDevices"), false}})},
        {"nothing is trimmed",
         password(QStringLiteral(" old "), QStringLiteral(" ") + ten, QStringLiteral(" ") + ten),
         patchMe(QJsonObject{{QStringLiteral("currentPassword"), QStringLiteral(" old ")},
                             {QStringLiteral("newPassword"), QStringLiteral(" ") + ten},
                             {QStringLiteral("signOutDevices"), false}})},
    });
}

// The request starts from the switches in the settings record and replaces the one named. With
// questions, failures, completions and titles on, switching `failures` off sends that one as false
// and the other four as true. Switches absent from the record are sent as false. Numbers count as
// on unless 0, so `titles` of 2 is on, while text such as `yes` is off.
TEST(AccountChangeTest, SetsOneActivityEmailSwitchAndSendsAllFive)
{
    const char* ready = R"({"available": true, "enabled": true})";
    // Has a category already on, which shows that turning on the main switch keeps `questions`
    // instead of resetting it.
    const char* pending = R"({"available": true, "pending": true, "questions": true})";
    const char* unconfirmed = R"({"available": true, "unconfirmed": true})";
    expectCases({
        {"an unknown switch", email(ready, "digest", true), noEmails},
        {"a switch in another case", email(ready, "Titles", true), noEmails},
        {"not available", email(R"({"enabled": true})", "enabled", false), noEmails},
        {"available as text", email(R"({"available": "true"})", "enabled", true), noEmails},
        {"a category while pending", email(pending, "questions", false), confirmAddress},
        {"titles while unconfirmed", email(unconfirmed, "titles", true), confirmAddress},
        {"titles on a record without categories", email(ready, "titles", true),
         emails(R"({"enabled": true, "questions": false, "failures": false,
                    "completions": false, "titles": true})")},
        {"the main switch while pending", email(pending, "enabled", true),
         emails(R"({"enabled": true, "questions": true, "failures": false,
                    "completions": false, "titles": false})")},
        {"the main switch while unconfirmed", email(unconfirmed, "enabled", true),
         emails(R"({"enabled": true, "questions": false, "failures": false,
                    "completions": false, "titles": false})")},
        {"switching one off keeps the others",
         email(R"({"available": true, "enabled": true, "questions": true, "failures": true,
                   "completions": true, "titles": true})",
               "failures", false),
         emails(R"({"enabled": true, "questions": true, "failures": false,
                    "completions": true, "titles": true})")},
        {"numbers read as the page shows them, other values as off",
         email(R"({"available": 1, "enabled": 1, "failures": 0, "completions": "yes",
                   "titles": 2})",
               "questions", true),
         emails(R"({"enabled": true, "questions": true, "failures": false,
                    "completions": false, "titles": false})")},
        {"a category while pending as a number",
         email(R"({"available": 1, "pending": 1})", "titles", true), confirmAddress},
    });
}

// Reads carry no body, hence the nullopt. The preferences sheet applies none of the password
// checks: its fields go out even with an empty current password and a new one of a single
// character.
TEST(AccountChangeTest, TheSheetsSaveAndTheReadsOfTheSettingsPages)
{
    // Serves as both input and expected body, so a key that was dropped, added or trimmed on the
    // way would show up.
    const QJsonObject trio = json(R"({"name": " Ada ", "currentPassword": "", "newPassword": "x",
                                      "signOutDevices": true})");
    expectCases({
        {"the sheet sends its fields, password keys included",
         [=] { return AccountChange::preferences(trio); }, patchMe(trio)},
        {"the premium use", [] { return AccountChange::premium(); },
         Change{QStringLiteral("/api/premium"), QStringLiteral("GET"), std::nullopt, {}}},
        {"the activity e-mail settings", [] { return AccountChange::emailSettings(); },
         Change{
             QStringLiteral("/api/notifications/email"), QStringLiteral("GET"), std::nullopt, {}}},
    });
}

} // namespace
