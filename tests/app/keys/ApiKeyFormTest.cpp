/*
 * Drives ApiKeyForm against a faked server and checks what a creation request carries, what the
 * form says about each answer and how long it keeps the secret. A test takes a fresh form from
 * form(), fills it, awaits create() or presses startCreate(), then reads the form's state and the
 * requests the server recorded. The constructor registers a good answer, so a test that wants
 * another must call answer() before it creates. The finished counter is shared by all forms of a
 * test.
 */
#include "app/keys/ApiKeyForm.h"
#include "tests/app/keys/KeysFixture.h"

namespace ApiKeyFormTestLocal {

// The prefix and forty characters make 44 in all. The bad secret case further down keeps that
// length and changes just the last character.
const QString goodSecret = u"vqk_"_s + QString(40, u'b');

class ApiKeyFormTest : public KeysFixture
{
protected:
    ApiKeyFormTest() { answer(FakeReply::json(200, created(goodSecret))); }

    // The key's prefix equals the first eight characters of goodSecret, so an answer built with
    // goodSecret agrees with itself.
    static QJsonObject created(const QString& secret)
    {
        return {{u"key"_s, QJsonObject{{u"id"_s, keyId}, {u"prefix"_s, u"vqk_bbbb"_s}}},
                {u"secret"_s, secret}};
    }

    void answer(const FakeReply& reply) { vudi.on("POST", u"/api/me/api-keys", reply); }

    std::unique_ptr<ApiKeyForm> form()
    {
        // The order and the gaps matter: m2 stands before m1 so that sorting shows, m1 has no
        // label so its id must serve as one, and m3 has no available flag so it must not be
        // offered.
        const QList<Record> models{
            Record({{u"id"_s, u"m2"_s}, {u"label"_s, u"Large"_s}, {u"available"_s, true}}),
            Record({{u"id"_s, u"m1"_s}, {u"available"_s, true}}),
            Record({{u"id"_s, u"m3"_s}, {u"label"_s, u"Gone"_s}})};
        return std::make_unique<ApiKeyForm>(context(), models, [this]() -> QCoro::Task<void> {
            ++finished;
            co_return;
        });
    }

    int finished = 0;
};

TEST_F(ApiKeyFormTest, TheDailyLimitIsAWholeNumberOrNothing)
{
    // An entry with neither sent nor problem means the field is left out of the request. Blanks
    // around the digits and a leading plus are accepted, so " \t500 " sends 500. The row of nines
    // is beyond what qint64 holds and must be reported as not a whole number, not wrapped or
    // clamped.
    const struct
    {
        QString typed;
        std::optional<qint64> sent;
        std::optional<QString> problem;
    } cases[] = {
        {u""_s, std::nullopt, std::nullopt},
        {u" \t500 "_s, 500, std::nullopt},
        {u"+7"_s, 7, std::nullopt},
        {u"5.5"_s, std::nullopt, u"Enter the daily token limit as a whole number."_s},
        {u"1e3"_s, std::nullopt, u"Enter the daily token limit as a whole number."_s},
        {u"ten"_s, std::nullopt, u"Enter the daily token limit as a whole number."_s},
        {u"99999999999999999999"_s, std::nullopt,
         u"Enter the daily token limit as a whole number."_s},
        {u"0"_s, std::nullopt, u"Enter a daily token limit above zero."_s},
        {u"-3"_s, std::nullopt, u"Enter a daily token limit above zero."_s},
    };
    for (const auto& entry : cases) {
        // Recorded requests pile up over the loop, so a refusal is proved by an unchanged count
        // and not by an empty list.
        const qsizetype before = vudi.requests().size();
        const auto made = form();
        made->setName(u"CI"_s);
        made->setCap(entry.typed);
        awaitTask(made->create());
        EXPECT_EQ(made->problem(), entry.problem) << entry.typed.toStdString();
        // A refused entry sent nothing, so the last recorded request belongs to an earlier entry
        // and must not be read here.
        if (entry.problem) {
            EXPECT_EQ(vudi.requests().size(), before) << entry.typed.toStdString();
            continue;
        }
        const QJsonObject body = vudi.requests().constLast().json();
        EXPECT_EQ(body.contains(u"dailyTokenCap"_s), entry.sent.has_value());
        if (entry.sent) {
            EXPECT_EQ(body.value(u"dailyTokenCap"_s).toInteger(), *entry.sent);
        }
    }
}

TEST_F(ApiKeyFormTest, OffersAvailableModelsAndSendsTheChosenOnesSorted)
{
    const auto made = form();
    EXPECT_EQ(made->offered(),
              (QList<std::pair<QString, QString>>{{u"m2"_s, u"Large"_s}, {u"m1"_s, u"m1"_s}}));
    made->setName(u"CI"_s);
    made->setAllModels(false);
    // Chosen as m2 then m1 and expected as m1 then m2, so the order of the clicks does not reach
    // the request.
    made->choose(u"m2"_s, true);
    made->choose(u"m1"_s, true);
    made->setExpiry(30);
    awaitTask(made->create());
    const QJsonObject body = vudi.requests().constLast().json();
    EXPECT_EQ(body.value(u"allowedModelIds"_s).toArray(), (QJsonArray{u"m1"_s, u"m2"_s}));
    EXPECT_EQ(body.value(u"expiryDays"_s).toInteger(), 30);

    // Turning all models off without choosing one is not refused: a new request goes out, and its
    // list reads as empty instead of m1 and m2.
    const auto none = form();
    none->setName(u"CI"_s);
    none->setAllModels(false);
    awaitTask(none->create());
    EXPECT_EQ(vudi.requests().constLast().json().value(u"allowedModelIds"_s).toArray(),
              QJsonArray());
}

TEST_F(ApiKeyFormTest, AVerifiedCreationHoldsTheSecretUntilItIsForgotten)
{
    const auto made = form();
    made->setName(u"CI"_s);
    awaitTask(made->create());
    EXPECT_EQ(made->secret(), goodSecret);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(made->sending());
    made->forget();
    EXPECT_EQ(made->secret(), std::nullopt);
}

TEST_F(ApiKeyFormTest, ASecondPressWhileCreatingSendsNothing)
{
    // The held answer replaces the constructor's and keeps the creation in flight until
    // releaseAll(), which gives the second press something to collide with.
    answer(FakeReply::json(200, created(goodSecret)).held());
    const auto made = form();
    made->setName(u"CI"_s);
    made->startCreate();
    // The second press has to come after the first request has reached the server; pressed
    // earlier, the test would not show that a request under way blocks another.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    EXPECT_TRUE(made->sending());
    made->startCreate();
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !made->sending(); }));
    EXPECT_EQ(writes().size(), 1);
    EXPECT_EQ(finished, 1);
}

TEST_F(ApiKeyFormTest, AnUncertainCreationSaysSoAndTheListStillReloads)
{
    const QString uncertain = u"The key may have been created without its secret reaching this "
                              u"device. If it is in your list, revoke it and create another."_s;
    // A 403 is a clear refusal, so the server's sentence is shown. After a 500, or a 200 whose
    // content fails a check, the key may exist, so the uncertain text is due. In the last case the
    // key's prefix and the secret agree on zz9_, which shows that agreement alone is not enough.
    const struct
    {
        const char* name;
        FakeReply reply;
        QString problem;
    } cases[] = {
        {"refused", FakeReply::error(403, u"Keys are off."_s, u"off"_s), u"Keys are off."_s},
        {"server failure", FakeReply::error(500, u"Down"_s, u"down"_s), uncertain},
        {"bad secret", FakeReply::json(200, created(u"vqk_"_s + QString(39, u'b') + u'!')),
         uncertain},
        {"no key id", FakeReply::json(200, QJsonObject{{u"secret"_s, goodSecret}}), uncertain},
        {"another fixed prefix, as its key says",
         FakeReply::json(200, QJsonObject{{u"key"_s, QJsonObject{{u"id"_s, keyId},
                                                                 {u"prefix"_s, u"zz9_bbbb"_s}}},
                                          {u"secret"_s, u"zz9_"_s + QString(40, u'b')}}),
         uncertain},
    };
    for (const auto& entry : cases) {
        answer(entry.reply);
        // The counter belongs to the fixture and not to the form, so without this reset the second
        // case would read 2.
        finished = 0;
        const auto made = form();
        made->setName(u"CI"_s);
        awaitTask(made->create());
        EXPECT_EQ(made->problem(), entry.problem) << entry.name;
        EXPECT_EQ(made->secret(), std::nullopt) << entry.name;
        // The callback runs once even after a refusal, so the owner gets to reload its list
        // whatever the outcome.
        EXPECT_EQ(finished, 1) << entry.name;
        EXPECT_EQ(made->name(), u"CI"_s);
    }
}

TEST_F(ApiKeyFormTest, ANameOfOnlySpacesIsRefusedWithoutARequest)
{
    const auto made = form();
    made->setName(u"   "_s);
    awaitTask(made->create());
    EXPECT_EQ(made->problem(), u"Name the key (up to 80 characters)."_s);
    EXPECT_TRUE(writes().isEmpty());
}

} // namespace ApiKeyFormTestLocal
