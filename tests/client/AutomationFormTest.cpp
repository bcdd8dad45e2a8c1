/*
 * Pins how a form's typed fields become either the request that saves an automation or the refusal
 * shown instead. A test starts from a valid form, edits the fields it is about, and hands
 * expectCases a deferred call to change() next to the outcome it expects. With no saved record the
 * expected request is a POST of a new automation; with one it is a PUT to that automation's path.
 * The fixture's clock supplies "now" both to the form and to the expectations, so times written as
 * literals depend on where that clock starts.
 */
#include "client/actions/AutomationForm.h"
#include "client/text/TextRules.h"
#include "tests/client/ChangeMatchers.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace AutomationFormTestLocal {

namespace {

// Must be a well-formed UUID, since the form refuses other chat ids. saved() repeats the same
// text, and the two must stay equal or the replacing cases would end in keepChatAndTrigger.
const QString chat = QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
// Ends with the id that saved() gives its record; change both together.
const QString automationPath =
    QStringLiteral("/api/automations/9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f");

// One message answers for three fields: a blank name, a chat id that is not a UUID and an unknown
// kind.
const Refusal nameAndChat{QStringLiteral("Name the automation and choose its chat.")};
const Refusal noPrompt{QStringLiteral("Enter the prompt to send.")};
const Refusal badZone{QStringLiteral("Enter a time zone such as Europe/Bucharest.")};
const Refusal badCron{
    QStringLiteral("Enter a cron expression: minute, hour, day of month, month, day of week.")};
const Refusal unreadableTime{
    QStringLiteral("Its saved time could not be read. Choose when it runs.")};
const Refusal pastTime{QStringLiteral("Choose a future time.")};
const Refusal notYours{QStringLiteral("Only its creator or the project owner changes it.")};
const Refusal keepChatAndTrigger{QStringLiteral("The chat and trigger stay as saved.")};

// Passed in as the system zone, so the expected defaults do not depend on the zone of the machine
// that runs the tests.
QTimeZone bucharest()
{
    return QTimeZone(QByteArrayLiteral("Europe/Bucharest"));
}

// GoogleTest builds a new fixture for each test, so no test sees a clock that another has changed.
class AutomationFormTest : public testing::Test
{
protected:
    // A valid form of `kind`, ready to save.
    AutomationForm filled(const QString& kind) const
    {
        // Fields not set here keep the constructor's defaults: weekdays at nine, one hour ahead,
        // the system zone, enabled. That is why the same few lines are valid for "once" as well as
        // "cron".
        AutomationForm form(clock, bucharest());
        form.name = QStringLiteral("Morning digest");
        form.chatId = chat;
        form.kind = kind;
        form.prompt = QStringLiteral("Summarise the news");
        return form;
    }

    // Copies the form and the record, so later edits to the originals do not reach the case. The
    // clock is reached through `this` and read when the function is called, which must happen
    // while the fixture lives. Leaving `editing` out means a new automation.
    std::function<Change()> save(AutomationForm form, std::optional<Record> editing = {}) const
    {
        return [this, form, editing] {
            return form.change(editing, clock);
        };
    }

    // The fields sent for every kind; `extra` adds what belongs to one kind, "cron" or "runAt".
    // The zone is a literal, so this fits only forms whose zone comes down to Europe/Bucharest
    // once trimmed.
    QJsonObject body(const AutomationForm& form, const char* extra) const
    {
        QJsonObject result{{QStringLiteral("name"), TextRules::trimmed(form.name)},
                           {QStringLiteral("chatId"), form.chatId},
                           {QStringLiteral("kind"), form.kind},
                           {QStringLiteral("prompt"), form.prompt},
                           {QStringLiteral("timeZone"), QStringLiteral("Europe/Bucharest")},
                           {QStringLiteral("enabled"), form.enabled}};
        const QJsonObject more = json(extra);
        // insert() overwrites an existing key, so `extra` could also replace one of the common
        // fields.
        for (auto it = more.begin(); it != more.end(); ++it)
            result.insert(it.key(), it.value());
        return result;
    }

    // The default adds nothing, which is what a webhook sends: neither a cron expression nor a
    // time.
    Change created(const AutomationForm& form, const char* extra = "{}") const
    {
        return post(QStringLiteral("/api/automations"), body(form, extra));
    }

    // A replacement carries the same full body as a new automation, not just the changed fields;
    // the id appears only in the path.
    Change replaced(const AutomationForm& form, const char* extra = "{}") const
    {
        return Change{automationPath, QStringLiteral("PUT"), body(form, extra), {}};
    }

    // A saved automation of `kind` in the chat, that the person may change.
    static Record saved(const QString& kind, const char* more = "{}")
    {
        // `more` is merged last so that a case can override the defaults, as {"canManage": false}
        // does.
        return record(R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f",
                          "chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                          "canManage": true})")
            .merging(QJsonObject{{QStringLiteral("kind"), kind}})
            .merging(json(more));
    }

    // The literal times below assume it starts at 2027-01-15T08:00:00Z: 7200 seconds later is
    // expected as 10:00:00Z.
    ManualClock clock;
};

TEST_F(AutomationFormTest, ANewFormRunsOnWeekdaysAtNineInTheSystemZone)
{
    const AutomationForm form(clock, bucharest());
    EXPECT_EQ(form.name, QString());
    EXPECT_EQ(form.chatId, QString());
    EXPECT_EQ(form.kind, QStringLiteral("cron"));
    EXPECT_EQ(form.prompt, QString());
    EXPECT_EQ(form.cron, QStringLiteral("0 9 * * 1-5"));
    // An hour ahead rather than now, because a once automation set to exactly now is refused.
    EXPECT_EQ(form.runAt, clock.wallTime().addSecs(3600));
    EXPECT_EQ(form.timeZone, QStringLiteral("Europe/Bucharest"));
    EXPECT_TRUE(form.enabled);
    EXPECT_EQ(AutomationForm::kinds(), QStringList({QStringLiteral("cron"), QStringLiteral("once"),
                                                    QStringLiteral("webhook")}));
}

// Filling takes over what was saved without judging it: "c-1" is kept although change() would
// refuse it as a chat id, and the prompt keeps its spaces.
TEST_F(AutomationFormTest, FillsFromASavedAutomation)
{
    const AutomationForm full(record(R"({"name": "Digest", "chatId": "c-1", "kind": "once",
                                         "prompt": " Go ", "cron": "5 4 * * *",
                                         "runAt": "2026-05-01T10:00:00.250+03:00",
                                         "timeZone": "Asia/Tokyo", "enabled": true})"),
                              clock, bucharest());
    EXPECT_EQ(full.name, QStringLiteral("Digest"));
    EXPECT_EQ(full.chatId, QStringLiteral("c-1"));
    EXPECT_EQ(full.kind, QStringLiteral("once"));
    EXPECT_EQ(full.prompt, QStringLiteral(" Go "));
    EXPECT_EQ(full.cron, QStringLiteral("5 4 * * *"));
    // 10:00:00.250 at +03:00 is 07:00:00.250 UTC. QDateTime compares instants, so the offset the
    // form keeps does not matter here.
    EXPECT_EQ(full.runAt, QDateTime(QDate(2026, 5, 1), QTime(7, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(full.timeZone, QStringLiteral("Asia/Tokyo"));
    EXPECT_TRUE(full.enabled);

    // Values that are missing, empty or of the wrong JSON type fall back to the defaults of a new
    // form. `enabled` is the exception: a new form starts enabled, but here the text "true" gives
    // false.
    const AutomationForm bare(record(R"({"timeZone": "", "cron": 5, "enabled": "true"})"), clock,
                              bucharest());
    EXPECT_EQ(bare.kind, QStringLiteral("cron"));
    EXPECT_EQ(bare.cron, QStringLiteral("0 9 * * 1-5"));
    EXPECT_EQ(bare.timeZone, QStringLiteral("Europe/Bucharest"));
    EXPECT_FALSE(bare.enabled) << "a saved automation without a boolean is off";

    // For the other kinds the time is the default even if the record holds a readable one, as the
    // 2020 value shows.
    for (const char* text :
         {R"({"kind": "cron", "runAt": "2020-01-01T00:00:00Z"})", R"({"kind": "webhook"})"})
        EXPECT_EQ(AutomationForm(record(text), clock, bucharest()).runAt,
                  clock.wallTime().addSecs(3600))
            << text;
    // A once automation gets no default. The time stays empty, so that change() can refuse with
    // unreadableTime instead of saving a time nobody chose. A date without a time of day counts as
    // unreadable too.
    for (const char* text : {R"({"kind": "once"})", R"({"kind": "once", "runAt": "tomorrow"})",
                             R"({"kind": "once", "runAt": "2026-05-01"})"})
        EXPECT_EQ(AutomationForm(record(text), clock, bucharest()).runAt, std::nullopt) << text;
}

// Spaces, tabs and the no-break space around a name are ignored, but a line break is not.
TEST_F(AutomationFormTest, NamesAZoneTheSystemKnows)
{
    AutomationForm form(clock, bucharest());
    for (const char* known : {"Europe/Bucharest", " \tAmerica/New_York\u00A0", "UTC", "Etc/UTC",
                              "US/Pacific", "Europe/Kiev", "EST5EDT"}) {
        form.timeZone = QString::fromUtf8(known);
        // ASSERT ends the test here, because the next check dereferences the optional.
        ASSERT_TRUE(form.zone()) << known;
        // The id stays as typed: an alias such as US/Pacific is not swapped for another name of
        // the same zone.
        EXPECT_EQ(QString::fromUtf8(form.zone()->id()),
                  TextRules::trimmedSpacesAndTabs(form.timeZone));
    }
    // Case matters, and blank text does not fall back to the system zone. Names shaped like paths
    // are refused even where, read as a path, they would lead to a real zone, as
    // "Europe/../Europe/Bucharest" would.
    for (const char* unknown :
         {"", "  ", "Europe/Bucharest\n", "europe/bucharest", "Mars/Olympus", "Bucharest",
          "Nowhere", "XYZ-3", "Europe//Bucharest", "Europe/../Europe/Bucharest",
          "/Europe/Bucharest", "../../etc/passwd"}) {
        form.timeZone = QString::fromUtf8(unknown);
        EXPECT_EQ(form.zone(), std::nullopt) << unknown;
    }
}

// Where two fields are wrong, the case fixes which message wins: name, chat and kind come first,
// then the prompt, the zone and the cron expression.
TEST_F(AutomationFormTest, ChecksTheInputInOrder)
{
    const AutomationForm cron = filled(QStringLiteral("cron"));
    // Starts from a new valid form each time, so a case differs from a valid one only by its edit.
    auto with = [&](std::function<void(AutomationForm&)> edit,
                    const QString& kind = QStringLiteral("cron")) {
        AutomationForm form = filled(kind);
        edit(form);
        return form;
    };
    // The first case shows that the unedited form is accepted, so the later refusals come from the
    // edits. A cron expression needs exactly five fields, and tabs do not separate them.
    expectCases({
        {"a valid cron automation", save(cron), created(cron, R"({"cron": "0 9 * * 1-5"})")},
        {"name of only white space", save(with([](auto& f) { f.name = QStringLiteral(" \n\t"); })),
         nameAndChat},
        {"chat id that is not a UUID",
         save(with([](auto& f) { f.chatId = QStringLiteral("chat-1"); })), nameAndChat},
        {"unknown kind", save(with([](auto& f) { f.kind = QStringLiteral("daily"); })),
         nameAndChat},
        {"kind in capitals", save(with([](auto& f) { f.kind = QStringLiteral("Cron"); })),
         nameAndChat},
        {"blank prompt before a bad zone", save(with([](auto& f) {
             // Both fields are wrong; badZone here would mean that the zone was checked before the
             // prompt.
             f.prompt = QStringLiteral(" \n ");
             f.timeZone = QStringLiteral("Nowhere");
         })),
         noPrompt},
        {"blank prompt of a once automation",
         save(with([](auto& f) { f.prompt = QString(); }, QStringLiteral("once"))), noPrompt},
        {"unknown zone before a bad cron", save(with([](auto& f) {
             // "0 9" has only two fields, so this form would also earn badCron if the zone did not
             // come first.
             f.timeZone = QStringLiteral("Nowhere");
             f.cron = QStringLiteral("0 9");
         })),
         badZone},
        {"unknown zone of a webhook",
         save(with([](auto& f) { f.timeZone = QStringLiteral("Nowhere"); },
                   QStringLiteral("webhook"))),
         badZone},
        {"empty zone", save(with([](auto& f) { f.timeZone = QString(); })), badZone},
        {"four cron fields", save(with([](auto& f) { f.cron = QStringLiteral("0 9 * *"); })),
         badCron},
        {"six cron fields", save(with([](auto& f) { f.cron = QStringLiteral("0 9 * * * *"); })),
         badCron},
        {"fields separated by tabs",
         save(with([](auto& f) { f.cron = QStringLiteral("0\t9\t*\t*\t*"); })), badCron},
    });
}

TEST_F(AutomationFormTest, SendsTheWholeAutomation)
{
    AutomationForm spaced = filled(QStringLiteral("cron"));
    spaced.name = QStringLiteral("  Morning digest \n");
    spaced.prompt = QStringLiteral("  Summarise \n");
    // Extra spaces do not add fields, and the hour 99 goes through: the form counts the fields but
    // leaves their values alone. The text is sent exactly as typed.
    spaced.cron = QStringLiteral(" 0  99 * * * ");
    spaced.timeZone = QStringLiteral("\tEurope/Bucharest ");
    spaced.enabled = false;

    // Only this kind may have a blank prompt, and an empty time does not stop it because no time
    // is sent.
    AutomationForm webhook = filled(QStringLiteral("webhook"));
    webhook.prompt = QString();
    webhook.runAt.reset();

    expectCases({
        {"name trimmed, prompt and cron as typed, zone without its spaces", save(spaced),
         created(spaced, R"({"cron": " 0  99 * * * "})")},
        {"a webhook without a prompt, cron or time", save(webhook), created(webhook)},
    });
}

TEST_F(AutomationFormTest, ANewOnceAutomationRunsInTheFuture)
{
    // Also builds the expected forms: body() ignores runAt, so created(at({})) takes its time from
    // the literal alone.
    auto at = [&](std::optional<QDateTime> runAt) {
        AutomationForm form = filled(QStringLiteral("once"));
        form.runAt = std::move(runAt);
        return form;
    };
    // 08:00:00Z by the fixture's clock. Adding 1999 ms gives 08:00:01.999, sent as 08:00:01Z, and
    // a time at +02:00 is converted to UTC. The time must be later than now, not equal to it.
    const QDateTime now = clock.wallTime();
    expectCases({
        {"one second ahead, sent in UTC", save(at(now.addSecs(1).toOffsetFromUtc(7200))),
         created(at({}), R"({"runAt": "2027-01-15T08:00:01Z"})")},
        {"fractions of a second are dropped", save(at(now.addMSecs(1999))),
         created(at({}), R"({"runAt": "2027-01-15T08:00:01Z"})")},
        {"exactly now", save(at(now)), pastTime},
        {"in the past", save(at(now.addSecs(-60))), pastTime},
        {"no time", save(at(std::nullopt)), unreadableTime},
        {"no time is refused before the permission check",
         save(at(std::nullopt), saved(QStringLiteral("once"), R"({"canManage": false})")),
         unreadableTime},
    });
}

TEST_F(AutomationFormTest, ReplacesASavedAutomation)
{
    // The offset and the half second are deliberate: a value rebuilt in the form's own format
    // would read 2020-01-01T10:00:00Z, so only the saved text itself can match.
    const char* pastSaved = R"({"runAt": "2020-01-01T12:00:00.500+02:00"})";
    AutomationForm untouched(saved(QStringLiteral("once"), pastSaved), clock, bucharest());
    // saved() holds no name or prompt, and the form needs both before it gets as far as the time.
    untouched.name = QStringLiteral("Morning digest");
    untouched.prompt = QStringLiteral("Go");
    untouched.timeZone = QStringLiteral("Europe/Bucharest");
    AutomationForm otherPast = untouched;
    // Still in 2020. Only the unchanged time escapes the rule that a time must lie ahead; moving
    // it by a minute brings the rule back.
    otherPast.runAt = otherPast.runAt->addSecs(60);
    AutomationForm future = untouched;
    future.runAt = clock.wallTime().addSecs(7200);

    const AutomationForm cron = filled(QStringLiteral("cron"));
    AutomationForm otherChat = cron;
    // A valid UUID, so the form passes the check of its own fields and reaches the comparison with
    // the saved chat.
    otherChat.chatId = QStringLiteral("00000000-0000-4000-8000-000000000001");
    AutomationForm otherKind = filled(QStringLiteral("webhook"));
    AutomationForm otherChatBlankPrompt = otherChat;
    otherChatBlankPrompt.prompt = QStringLiteral(" ");

    // The input is checked first, then the permission, then whether chat and kind match the
    // record; the cases with two faults fix that order. The permission needs a UUID as id and a
    // canManage that is JSON true, not text.
    expectCases({
        {"a passed saved time left alone goes back as saved",
         save(untouched, saved(QStringLiteral("once"), pastSaved)),
         replaced(untouched, R"({"runAt": "2020-01-01T12:00:00.500+02:00"})")},
        {"another passed time", save(otherPast, saved(QStringLiteral("once"), pastSaved)),
         pastTime},
        {"a new future time", save(future, saved(QStringLiteral("once"), pastSaved)),
         replaced(future, R"({"runAt": "2027-01-15T10:00:00Z"})")},
        {"a cron automation", save(cron, saved(QStringLiteral("cron"))),
         replaced(cron, R"({"cron": "0 9 * * 1-5"})")},
        {"id that is not a UUID",
         save(cron, record(R"({"id": "a-1", "canManage": true, "kind": "cron",
                               "chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})")),
         notYours},
        {"canManage false", save(cron, saved(QStringLiteral("cron"), R"({"canManage": false})")),
         notYours},
        {"canManage as text", save(cron, saved(QStringLiteral("cron"), R"({"canManage": "true"})")),
         notYours},
        {"canManage missing",
         save(cron, record(R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f", "kind": "cron",
                               "chatId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8"})")),
         notYours},
        {"another chat", save(otherChat, saved(QStringLiteral("cron"))), keepChatAndTrigger},
        {"another kind", save(otherKind, saved(QStringLiteral("cron"))), keepChatAndTrigger},
        {"another chat without permission",
         save(otherChat, saved(QStringLiteral("cron"), R"({"canManage": false})")), notYours},
        {"another chat with a blank prompt",
         save(otherChatBlankPrompt, saved(QStringLiteral("cron"))), noPrompt},
    });
}

} // namespace

} // namespace AutomationFormTestLocal
