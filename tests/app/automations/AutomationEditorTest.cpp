/*
 * Checks the form that creates or edits an automation, from its starting values to the request it
 * sends. An editor opens on a saved job or on defaults taken from the chats, the account and the
 * device's zone; its setters and the repeat picker then change the form. save() checks the form
 * and reports a problem without a request, or else posts a new job or puts a changed one. An
 * answer with a token keeps the editor open until done(), while a job created without one closes
 * it at once.
 */
#include "app/automations/AutomationEditor.h"
#include "tests/app/automations/AutomationsFixture.h"

namespace AutomationEditorTestLocal {

const QString chatId = u"4a3b2c1d-0e9f-4a8b-8c7d-6e5f4a3b2c1d"_s;
const QString otherChat = u"9f8e7d6c-5b4a-4392-8180-7f6e5d4c3b2a"_s;
const QString jobId = u"3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b"_s;
const QString listPath = u"/api/automations"_s;

class AutomationEditorTest : public AutomationsFixture
{
protected:
    // Tokyo stands for the device's zone, which a new automation takes when the account names
    // none.
    std::unique_ptr<AutomationEditor> editor(std::optional<Record> job = std::nullopt,
                                             QList<Record> chats = {}, Record account = Record())
    {
        auto made = std::make_unique<AutomationEditor>(
            api, [account] { return account; }, clock, QTimeZone("Asia/Tokyo"), std::move(job),
            std::move(chats), [this] { ++dismissals; });
        made->shown();
        return made;
    }

    static QList<Record> chats()
    {
        return {chatRecord(chatId, std::nullopt, u"Ops"_s),
                chatRecord(otherChat, std::nullopt, u"Plans"_s)};
    }

    // Shared by all editors of a test, so later checks expect the sum.
    int dismissals = 0;
};

TEST_F(AutomationEditorTest, ANewAutomationStartsOnWeekdaysAtNineAndTheRepeatPickerWritesCron)
{
    const auto shown =
        editor(std::nullopt, chats(), Record(QJsonObject{{u"timeZone"_s, u"Europe/Bucharest"_s}}));
    EXPECT_EQ(shown->title(), u"New automation"_s);
    EXPECT_EQ(shown->form().chatId, chatId);
    EXPECT_EQ(shown->form().timeZone, u"Europe/Bucharest"_s);
    EXPECT_EQ(shown->repeatKey(), u"weekdays"_s);
    EXPECT_EQ(shown->time(), QTime(9, 0));

    struct Step
    {
        QString key;
        QString cron;
    };
    // The steps run on one editor, so each starts from the last. Hourly has no hour in its cron,
    // yet weekly returns to nine; custom keeps the cron it finds; the six-hour preset has its cron
    // text as key.
    for (const Step& step :
         {Step{u"hourly"_s, u"0 * * * *"_s}, Step{u"weekly"_s, u"0 9 * * 1"_s},
          Step{u"custom"_s, u"0 9 * * 1"_s}, Step{u"0 */6 * * *"_s, u"0 */6 * * *"_s},
          Step{u"daily"_s, u"0 9 * * *"_s}}) {
        SCOPED_TRACE(step.key.toStdString());
        shown->choose(step.key);
        EXPECT_EQ(shown->form().cron, step.cron);
        EXPECT_EQ(shown->repeatKey(), step.key);
    }
    // Cron puts the minute first, so 07:45 becomes "45 7". The time is kept when the shape changes
    // to weekly, where day 6 is Saturday.
    shown->setTime(QTime(7, 45));
    EXPECT_EQ(shown->form().cron, u"45 7 * * *"_s);
    shown->choose(u"weekly"_s);
    shown->setWeeklyDay(6);
    EXPECT_EQ(shown->form().cron, u"45 7 * * 6"_s);
    shown->choose(u"custom"_s);
    shown->setCustom(u"  5 4 * * *  "_s);
    EXPECT_EQ(shown->form().cron, u"5 4 * * *"_s);

    const auto bare = editor(std::nullopt, {}, Record());
    EXPECT_TRUE(bare->form().chatId.isEmpty());
    EXPECT_EQ(bare->form().timeZone, u"Asia/Tokyo"_s);
}

TEST_F(AutomationEditorTest, ASavedCronOpensOnItsShapeAndKeepsItsTextUntilChanged)
{
    struct Saved
    {
        QString cron;
        QString key;
        QTime time;
    };
    // What the picker has no shape for opens as custom: a day of the month, minute 60, hour 24 and
    // weekday 7. An hour that cannot be used leaves the time at nine. The double space in the
    // first case does not stop it from matching its preset.
    const std::vector<Saved> cases{
        {u"*/15  * * * *"_s, u"*/15 * * * *"_s, QTime(9, 0)},
        {u"15 7 * * 6"_s, u"weekly"_s, QTime(7, 15)},
        {u"0 9 1 * *"_s, u"custom"_s, QTime(9, 0)},
        {u"60 9 * * *"_s, u"custom"_s, QTime(9, 0)},
        {u"0 24 * * *"_s, u"custom"_s, QTime(9, 0)},
        {u"0 9 * * 7"_s, u"custom"_s, QTime(9, 0)},
    };
    for (const Saved& row : cases) {
        SCOPED_TRACE(row.cron.toStdString());
        const auto shown = editor(Record(QJsonObject{{u"id"_s, jobId},
                                                     {u"name"_s, u"Standup"_s},
                                                     {u"kind"_s, u"cron"_s},
                                                     {u"cron"_s, row.cron}}));
        EXPECT_EQ(shown->title(), u"Edit Standup"_s);
        EXPECT_EQ(shown->repeatKey(), row.key);
        EXPECT_EQ(shown->time(), row.time);
        // The stored text stays as it was, double space included, so opening a job does not change
        // it.
        EXPECT_EQ(shown->form().cron, row.cron);
    }
}

TEST_F(AutomationEditorTest, AWebhookTokenIsShownOnceAndSaveStaysOff)
{
    vudi.on("POST", listPath, FakeReply::json(200, QJsonObject{{u"token"_s, u"whk_secret"_s}}));
    const auto shown = editor(std::nullopt, chats());
    shown->setName(u" Deploys "_s);
    shown->setKind(u"webhook"_s);
    EXPECT_EQ(shown->promptLabel(), u"Saved prompt (optional)"_s);
    awaitTask(shown->save());
    // A webhook sends neither cron nor runAt, but its empty prompt is sent.
    EXPECT_EQ(vudi.requestsTo(listPath).value(0).json(),
              (QJsonObject{{u"name"_s, u"Deploys"_s},
                           {u"chatId"_s, chatId},
                           {u"kind"_s, u"webhook"_s},
                           {u"prompt"_s, u""_s},
                           {u"timeZone"_s, u"Asia/Tokyo"_s},
                           {u"enabled"_s, true}}));
    EXPECT_EQ(shown->token(), u"whk_secret"_s);
    // The editor holds the token from the answer and has to stay open for it to be read; saving
    // again meanwhile would create a second webhook.
    EXPECT_FALSE(shown->canSave());
    EXPECT_EQ(dismissals, 0);
    awaitTask(shown->save());
    EXPECT_EQ(vudi.requestsTo(listPath).size(), 1);
    shown->done();
    EXPECT_FALSE(shown->token());
    EXPECT_EQ(dismissals, 1);

    vudi.on("POST", listPath, FakeReply::json(200, QJsonObject{{u"id"_s, jobId}}));
    const auto plain = editor(std::nullopt, chats());
    plain->setName(u"Standup"_s);
    plain->setPrompt(u"What is blocked?"_s);
    awaitTask(plain->save());
    // One from done() above and one from this editor, which closes by itself because its answer
    // has no token.
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(vudi.requestsTo(listPath).last().json().value(u"cron"_s), u"0 9 * * 1-5"_s);
}

TEST_F(AutomationEditorTest, RefusalsComeBeforeAnyRequestAndKeepTheForm)
{
    struct Refused
    {
        const char* name;
        std::function<void(AutomationEditor&)> edit;
        QString sentence;
    };
    // Every case starts from a new form with a chat chosen and a valid cron. "No chat" also lacks
    // a prompt, so it shows that the chat is checked first. "No prompt" is refused because a
    // scheduled run needs one, unlike a webhook.
    const std::vector<Refused> cases{
        {"no chat",
         [](AutomationEditor& form) {
             form.setName(u"N"_s);
             form.setChatId(QString());
         },
         u"Name the automation and choose its chat."_s},
        {"no prompt", [](AutomationEditor& form) { form.setName(u"N"_s); },
         u"Enter the prompt to send."_s},
        {"unknown zone",
         [](AutomationEditor& form) {
             form.setName(u"N"_s);
             form.setPrompt(u"P"_s);
             form.setTimeZone(u"Mars/Olympus"_s);
         },
         u"Enter a time zone such as Europe/Bucharest."_s},
        {"four cron fields",
         [](AutomationEditor& form) {
             form.setName(u"N"_s);
             form.setPrompt(u"P"_s);
             form.choose(u"custom"_s);
             form.setCustom(u"0 9 * *"_s);
         },
         u"Enter a cron expression: minute, hour, day of month, month, day of week."_s},
    };
    for (const Refused& row : cases) {
        SCOPED_TRACE(row.name);
        const auto shown = editor(std::nullopt, chats());
        row.edit(*shown);
        awaitTask(shown->save());
        EXPECT_EQ(shown->problem(), row.sentence);
        EXPECT_FALSE(shown->busy());
    }
    EXPECT_TRUE(vudi.requestsTo(listPath).isEmpty());
    // Without a known zone there is no wall clock to show for an instant, so the value is empty.
    const auto unknown = editor(std::nullopt, chats());
    unknown->setKind(u"once"_s);
    unknown->setTimeZone(u"Mars/Olympus"_s);
    EXPECT_FALSE(unknown->wallClock());
}

TEST_F(AutomationEditorTest, APastOnceTimeLeftAloneSavesAsSavedAndAMovedOneIsRefused)
{
    // The quarter second would give away a rewritten time, since a moved one is sent without a
    // fraction.
    const QString saved = u"2026-03-01T07:30:00.250Z"_s;
    const QString path = listPath + u'/' + jobId;
    vudi.on("PUT", path, FakeReply::json(200, QJsonObject{}));
    const Record job(QJsonObject{{u"id"_s, jobId},
                                 {u"name"_s, u"Review"_s},
                                 {u"kind"_s, u"once"_s},
                                 {u"chatId"_s, chatId},
                                 {u"prompt"_s, u"Go"_s},
                                 {u"runAt"_s, saved},
                                 {u"timeZone"_s, u"Europe/Bucharest"_s},
                                 {u"canManage"_s, true},
                                 {u"enabled"_s, false}});
    const auto shown = editor(job);
    // The UTC label only carries the digits of the wall clock: 07:30 UTC is 09:30 in Bucharest,
    // two hours ahead in winter.
    EXPECT_EQ(shown->wallClock(), QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    awaitTask(shown->save());
    EXPECT_EQ(vudi.requestsTo(path).value(0).json().value(u"runAt"_s), saved);
    EXPECT_EQ(vudi.requestsTo(path).value(0).json().value(u"enabled"_s), false);

    const auto moved = editor(job);
    // Still past by the fixture's clock, but changed, so the exemption for an untouched time no
    // longer applies.
    moved->setWallClock(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    awaitTask(moved->save());
    EXPECT_EQ(moved->problem(), u"Choose a future time."_s);

    const auto future = editor(job);
    // Taking off the two winter hours turns 18:05 into the 16:05 UTC expected below.
    future->setWallClock(QDateTime(QDate(2027, 2, 1), QTime(18, 5), Qt::UTC));
    awaitTask(future->save());
    EXPECT_EQ(vudi.requestsTo(path).last().json().value(u"runAt"_s), u"2027-02-01T16:05:00Z"_s);

    // Text that is no time leaves runAt empty, and save() asks for a new time instead of sending
    // the job without one.
    QJsonObject unreadable = job.fields();
    unreadable.insert(u"runAt"_s, u"next Tuesday"_s);
    const auto lost = editor(Record(unreadable));
    EXPECT_FALSE(lost->form().runAt);
    awaitTask(lost->save());
    EXPECT_EQ(lost->problem(), u"Its saved time could not be read. Choose when it runs."_s);
}

TEST(AutomationEditorZoneTest, ASkippedWallClockMovesForwardAndARepeatedOneTakesTheFirst)
{
    const QTimeZone bucharest("Europe/Bucharest");
    // Makes both the wall clock to convert and the UTC instant expected, so the two differ by the
    // zone's offset alone.
    const auto at = [](int month, int dayOfMonth, int hour, int minute) {
        return QDateTime(QDate(2027, month, dayOfMonth), QTime(hour, minute), Qt::UTC);
    };
    EXPECT_EQ(AutomationEditor::inZone(at(1, 10, 9, 0), bucharest), at(1, 10, 7, 0));
    // Clocks jump from 03:00 to 04:00 at 01:00 UTC. At the winter offset of two hours 03:30 is
    // 01:30 UTC, which is past the jump.
    EXPECT_EQ(AutomationEditor::inZone(at(3, 28, 3, 30), bucharest), at(3, 28, 1, 30))
        << "03:30 does not exist that night; 04:30 summer time does";
    // Clocks go back from 04:00 to 03:00 at 01:00 UTC. The first 03:30 is three hours ahead, so
    // 00:30 UTC; the second would be 01:30 UTC.
    EXPECT_EQ(AutomationEditor::inZone(at(10, 31, 3, 30), bucharest), at(10, 31, 0, 30))
        << "03:30 comes twice; the first is still summer time";
}

} // namespace AutomationEditorTestLocal
