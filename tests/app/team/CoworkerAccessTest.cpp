/*
 * Checks how CoworkerAccess reads a coworker's permission rules, names the choices for each rule
 * and writes a new choice back. load() fills the rows; choose() either writes at once or, for an
 * allow that carries a confirmation text, opens a question first; write() sends the rule and then
 * loads the rows again, whether or not the write went through. The tests tell these paths apart by
 * the order of requests received and by the sentence left in activity().
 */
#include "app/team/CoworkerAccess.h"
#include "tests/app/team/TeamFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/PinnedZone.h"

#include <QJsonDocument>

namespace CoworkerAccessTestLocal {

// Turns a literal into one rule line. Text that does not parse gives an empty object without any
// error, so a typo shows up only as a failing expectation.
QJsonObject line(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Wraps the lines in the shape of the server's answer. The name "Mira" placed here is what name()
// and the words of the question later show.
QJsonObject rules(const QList<QJsonObject>& lines)
{
    QJsonArray all;
    for (const QJsonObject& one : lines)
        all.append(one);
    return {{u"coworker"_s, QJsonObject{{u"name"_s, u"Mira"_s}}}, {u"lines"_s, all}};
}

// The zone pinned, so "today" names the same zone everywhere.
class CoworkerAccessTest : public TeamFixture
{
protected:
    QString rulesPath() const { return u"/api/access/coworkers/"_s + specialistId; }

    void answerRules(const QJsonObject& answer)
    {
        vudi.on("GET", rulesPath(), FakeReply::json(200, answer));
    }

    // Collects just the bodies put to the rule path, leaving out the reads that accompany each
    // write.
    QList<QJsonObject> writes() const
    {
        QList<QJsonObject> found;
        for (const FakeRequest& sent : received())
            if (sent.method == "PUT" && sent.path == u"/api/access/rule"_s)
                found.append(QJsonDocument::fromJson(sent.body).object());
        return found;
    }

    // The zone stands before the object under test, so it is pinned before that object is built
    // and released only after it is gone.
    PinnedZone zone{"Asia/Tokyo"};
    CoworkerAccess access{request(), specialistId};
};

TEST_F(CoworkerAccessTest, ShowsKnownPermissionsOnceInTheFixedOrder)
{
    // The answer is out of order on purpose, with one unknown permission and one duplicate. Of the
    // five lines three remain: "mystery" is dropped, and for chat_post the first label wins over
    // "again".
    answerRules(rules({line(R"({"permission": "decide"})"), line(R"({"permission": "mystery"})"),
                       line(R"({"permission": "chat_post", "label": "first"})"),
                       line(R"({"permission": "chat_post", "label": "again"})"),
                       line(R"({"permission": "save_files"})")}));
    awaitTask(access.load());
    QStringList shown;
    for (const Record& one : access.lines())
        shown.append(one.text(u"permission"_s) + u':' + one.text(u"label"_s));
    EXPECT_EQ(shown, (QStringList{u"chat_post:first"_s, u"save_files:"_s, u"decide:"_s}));
    EXPECT_EQ(access.name(), u"Mira"_s);
}

TEST_F(CoworkerAccessTest, OffersFourDecisionChoicesFiveOthersAndTheInheritedOne)
{
    // A decision has no refusing choice, so it offers four where the others offer five. An
    // inherited rule with a label comes first and makes six for save_files, while an empty label
    // adds nothing, so web_content stays at five.
    const std::vector<std::pair<const char*, QStringList>> cases{
        {R"({"permission": "decide"})",
         {u"Wait for me"_s, u"Decide for 1 hour"_s, u"Decide today"_s,
          u"Always decide and tell me"_s}},
        {R"({"permission": "save_files", "inherit": {"label": "Project: ask"}})",
         {u"Project: ask"_s, u"Ask before saving"_s, u"Save without review for 1 hour"_s,
          u"Save without review today"_s, u"Always save without review"_s, u"Don't save files"_s}},
        {R"({"permission": "web_content", "inherit": {"label": ""}})",
         {u"Ask every time"_s, u"Allow for 1 hour"_s, u"Allow today"_s, u"Allow always"_s,
          u"Don't allow"_s}},
    };
    for (const auto& [text, labels] : cases) {
        SCOPED_TRACE(text);
        QStringList offered;
        for (const AccessChoice::Labelled& choice : AccessChoice::coworker(Record(line(text))))
            offered.append(choice.label);
        EXPECT_EQ(offered, labels);
    }
}

TEST_F(CoworkerAccessTest, TheMenuShowsTheRuleInForce)
{
    // The cases follow the order of precedence. A label from the server wins over the setting;
    // without one the setting is worded for its permission, so "allow" reads differently for
    // chat_post and save_files; "inherit" takes the inherited label; an unknown setting is made
    // readable from its own words.
    const std::vector<std::pair<const char*, QString>> cases{
        {R"({"permission": "chat_post", "label": "Allowed until 5", "setting": "allow"})",
         u"Allowed until 5"_s},
        {R"({"permission": "chat_post", "setting": "allow"})", u"Allow always"_s},
        {R"({"permission": "save_files", "setting": "allow"})", u"Always save without review"_s},
        {R"({"permission": "decide", "setting": "ask"})", u"Wait for me"_s},
        {R"({"permission": "chat_post", "setting": "inherit", "inherit": {"label": "Team: ask"}})",
         u"Team: ask"_s},
        {R"({"permission": "chat_post", "setting": "ask_the_owner"})", u"Ask The Owner"_s},
    };
    for (const auto& [text, label] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CoworkerAccess::menuLabel(Record(line(text))), label);
    }
    // Permissions without a title of their own get the same treatment as unknown settings:
    // underscores become spaces and each word gets a capital.
    EXPECT_EQ(CoworkerAccess::title(u"brand_new"_s), u"Brand New"_s);
}

TEST_F(CoworkerAccessTest, AnAllowNeedingConfirmationAsksFirstAndSendsTheConfirmedText)
{
    // The confirm text is what turns an allow into a question, and it has to return to the server
    // word for word.
    const QJsonObject web = line(R"({"permission": "web_content", "confirm": "I trust pages",
                                     "revision": 3, "ruleId": "r-1"})");
    answerRules(rules({web}));
    vudi.on("PUT", u"/api/access/rule"_s, FakeReply::json(200, QJsonObject()));
    awaitTask(access.load());
    forgetRequests();

    // Choosing only opens the question here. Nothing may be sent until it is answered.
    access.choose(Record(web), AccessChoice(u"allow"_s, u"forever"_s));
    ASSERT_TRUE(access.asking());
    EXPECT_EQ(asRead(access.askingWords()),
              u"Mira can act after reading web pages without asking you "
              "first. You can change it here at any time."_s);
    EXPECT_TRUE(received().isEmpty());
    // Closing the question gives the choice up, so there is still no request.
    access.closeAsking();
    EXPECT_TRUE(received().isEmpty());

    // The question was closed above, so the test calls write() itself and passes true as the sign
    // that the owner confirmed.
    awaitTask(access.write(Record(web), AccessChoice(u"allow"_s, u"forever"_s), true));
    const QList<QJsonObject> sent = writes();
    ASSERT_EQ(sent.size(), 1);
    // The revision and rule id come from the line that was passed in, the profile id from the
    // coworker, and the confirm text travels as the single entry of a list.
    EXPECT_EQ(sent.at(0), line(R"({"permission": "web_content", "scope": {"level": "coworker"},
        "coworker": {"profileId": "5b4a3928-1706-4f5e-8d4c-3b2a19081726"}, "policy": "allow",
        "expectedRevision": 3, "ruleId": "r-1", "confirmed": ["I trust pages"],
        "until": "forever"})"));
    EXPECT_EQ(paths().last(), u"GET "_s + rulesPath());
}

TEST_F(CoworkerAccessTest, TodayNamesTheTimeZoneAndANewRuleHasANullId)
{
    // This line has no confirm text, no revision and no rule id, so choose() writes without asking
    // and has to fill in both values.
    const QJsonObject post = line(R"({"permission": "chat_post"})");
    answerRules(rules({post}));
    vudi.on("PUT", u"/api/access/rule"_s, FakeReply::json(200, QJsonObject()));
    forgetRequests();
    access.choose(Record(post), AccessChoice(u"allow"_s, u"today"_s));
    // choose() hands back no task to await here. Seeing the write is not enough either, because
    // the reload still follows it, so the wait lasts until the activity is idle too.
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 1 && !access.activity().busy(); }));
    const QJsonObject sent = writes().at(0);
    EXPECT_EQ(sent.value(u"until"_s).toString(), u"today"_s);
    EXPECT_EQ(sent.value(u"timeZone"_s).toString(), u"Asia/Tokyo"_s);
    // isNull() is false for an absent key, so this demands an explicit null in the body.
    EXPECT_TRUE(sent.value(u"ruleId"_s).isNull());
    EXPECT_EQ(sent.value(u"expectedRevision"_s).toInt(), 0);
}

TEST_F(CoworkerAccessTest, EveryWriteReloadsThenShowsItsRefusalOrError)
{
    const QJsonObject post = line(R"({"permission": "chat_post", "revision": 2, "ruleId": "r"})");
    answerRules(rules({post}));
    awaitTask(access.load());

    // The reload after the refused write succeeds, yet it must not wipe out the refusal: the
    // sentence is read after both requests.
    vudi.on("PUT", u"/api/access/rule"_s, FakeReply::error(409, u"Rule changed."_s, u"stale"_s));
    forgetRequests();
    awaitTask(access.write(Record(post), AccessChoice(u"deny"_s), false));
    EXPECT_EQ(paths(), (QStringList{u"PUT /api/access/rule"_s, u"GET "_s + rulesPath()}));
    EXPECT_EQ(access.activity().problem(), u"Rule changed."_s);

    // A line that does not apply is refused before any PUT. The reload runs all the same, so one
    // GET is the whole traffic.
    const QJsonObject off = line(R"({"permission": "voda_work", "applies": false})");
    forgetRequests();
    awaitTask(access.write(Record(off), AccessChoice(u"ask"_s), false));
    EXPECT_EQ(paths(), QStringList{u"GET "_s + rulesPath()});
    EXPECT_EQ(access.activity().problem(), u"This rule is not available here."_s);

    const QJsonObject confirm = line(R"({"permission": "decide", "confirm": "Sure"})");
    forgetRequests();
    // The line asks for confirmation and the last argument says there was none, so write()
    // refuses, even though it was called without going through choose().
    awaitTask(access.write(Record(confirm), AccessChoice(u"allow"_s, u"hour"_s), false));
    EXPECT_EQ(paths(), QStringList{u"GET "_s + rulesPath()});
    EXPECT_EQ(access.activity().problem(), u"Confirm this choice first."_s);

    // A write that succeeds clears the sentence left by the refusals before it.
    vudi.on("PUT", u"/api/access/rule"_s, FakeReply::json(200, QJsonObject()));
    awaitTask(access.write(Record(post), AccessChoice(u"ask"_s), false));
    EXPECT_EQ(access.activity().problem(), std::nullopt);
    EXPECT_FALSE(access.activity().busy());
}

TEST_F(CoworkerAccessTest, AFailedLoadKeepsThePreviousRows)
{
    answerRules(rules({line(R"({"permission": "chat_post"})")}));
    awaitTask(access.load());
    // The second answer replaces the first for the same path, so one object sees a good load and
    // then a failing one.
    vudi.on("GET", rulesPath(), FakeReply::error(500, u"Rules are down."_s, u"x"_s));
    awaitTask(access.load());
    EXPECT_EQ(access.lines().size(), 1);
    EXPECT_EQ(access.activity().problem(), u"Rules are down."_s);
}

} // namespace CoworkerAccessTestLocal
