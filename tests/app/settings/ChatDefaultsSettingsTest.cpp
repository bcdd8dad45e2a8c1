/*
 * Checks how chat defaults are read from the account and which fields a change sends. setAccount()
 * gives the stored values and models() the list that choices are checked against; a setter then
 * works out its corrections and sends them in one PATCH with the choice. The account changes once
 * the answer is accepted, so a refusal or an answer for the wrong user leaves the old values.
 */
#include "app/settings/ChatDefaultsSettings.h"
#include "tests/app/settings/SettingsFixture.h"
#include "tests/support/AwaitTask.h"

namespace ChatDefaultsSettingsTestLocal {

QJsonObject model(const QString& id, const QStringList& levels, bool piOnly = false)
{
    return {{u"id"_s, id},
            {u"thinkingLevels"_s, QJsonArray::fromStringList(levels)},
            {u"piOnly"_s, piOnly}};
}

class ChatDefaultsSettingsTest : public SettingsFixture
{
protected:
    ChatDefaultsSettingsTest()
    {
        answerSaves();
        // Covers the kinds that the corrections tell apart: a Pi-only model with levels, a free
        // one with other levels, and a free one with none. The Pi-only one stands first, so taking
        // the first free model is not the same as taking the first.
        models({model(u"pi1"_s, {u"low"_s, u"high"_s}, true),
                model(u"any1"_s, {u"minimal"_s, u"max"_s}), model(u"any2"_s, {})});
    }

    void models(const QList<QJsonObject>& records)
    {
        QList<Record> list;
        for (const QJsonObject& record : records)
            list.append(Record(record));
        PartWrites::setModels(*workspace, list);
    }

    QList<QJsonObject> saves() const { return bodies(u"/api/auth/me", "PATCH"); }

    ChatDefaultsSettings page{context()};
};

TEST_F(ChatDefaultsSettingsTest, ReadsEveryValueFromTheAccountWithItsDefault)
{
    setAccount({});
    EXPECT_EQ(page.mode(), u"chat"_s);
    EXPECT_EQ(page.harness(), u"pi"_s);
    EXPECT_EQ(page.model(), QString());
    EXPECT_EQ(page.visuals(), u"auto"_s);
    EXPECT_FALSE(page.showsRurur());
    EXPECT_EQ(page.helpers(), 1);
    EXPECT_EQ(page.timeZone(), u"Not set"_s);
    EXPECT_EQ(page.useDeviceZone(), u"Use Europe/Berlin"_s);
    setAccount({{u"defaultModel"_s, u"any1"_s},
                {u"defaultRurur"_s, false},
                {u"timeZone"_s, u"Europe/Berlin"_s}});
    // No level is stored, so the first one of any1 is shown. Choosing a model that lacks the
    // stored level works the other way and saves the last.
    EXPECT_EQ(page.thinking(), u"minimal"_s);
    // The key counts by being there: false gives true here, while the account without it gave
    // false.
    EXPECT_TRUE(page.showsRurur());
    EXPECT_EQ(page.useDeviceZone(), std::nullopt);
    EXPECT_TRUE(saves().isEmpty());
}

TEST_F(ChatDefaultsSettingsTest, TheHarnessAndModelCorrectionsGoInOneRequest)
{
    // With low stored, choosing any1 (minimal, max) sends max too; with high stored, pi1 has that
    // level and the model goes alone. any2 has no levels to check against, so high stays. An
    // unlisted model sends no request at all.
    const struct
    {
        const char* name;
        QJsonObject account;
        std::function<QCoro::Task<void>(ChatDefaultsSettings&)> choose;
        QList<QJsonObject> sent;
    } cases[] = {
        {"DeepSeek Harness moves a Pi-only model",
         {{u"defaultModel"_s, u"pi1"_s}},
         [](ChatDefaultsSettings& page) { return page.setHarness(u"dsh"_s); },
         {{{u"defaultHarness"_s, u"dsh"_s}, {u"defaultModel"_s, u"any1"_s}}}},
        {"DeepSeek Harness keeps a model that is not Pi-only",
         {{u"defaultModel"_s, u"any2"_s}},
         [](ChatDefaultsSettings& page) { return page.setHarness(u"dsh"_s); },
         {{{u"defaultHarness"_s, u"dsh"_s}}}},
        {"a model without the stored level also sends its last",
         {{u"defaultThinking"_s, u"low"_s}},
         [](ChatDefaultsSettings& page) { return page.setModel(u"any1"_s); },
         {{{u"defaultModel"_s, u"any1"_s}, {u"defaultThinking"_s, u"max"_s}}}},
        {"a model with the stored level sends only the model",
         {{u"defaultThinking"_s, u"high"_s}},
         [](ChatDefaultsSettings& page) { return page.setModel(u"pi1"_s); },
         {{{u"defaultModel"_s, u"pi1"_s}}}},
        {"a model without levels leaves the level alone",
         {{u"defaultThinking"_s, u"high"_s}},
         [](ChatDefaultsSettings& page) { return page.setModel(u"any2"_s); },
         {{{u"defaultModel"_s, u"any2"_s}}}},
        {"a model the workspace does not list is not saved",
         {},
         [](ChatDefaultsSettings& page) { return page.setModel(u"gone"_s); },
         {}},
        {"the device's zone",
         {},
         [](ChatDefaultsSettings& page) { return page.saveDeviceZone(); },
         {{{u"timeZone"_s, u"Europe/Berlin"_s}}}},
        {"Rurur and helpers as JSON types",
         {},
         [](ChatDefaultsSettings& page) -> QCoro::Task<void> {
             co_await page.setRurur(true);
             co_await page.setHelpers(4);
         },
         {{{u"defaultRurur"_s, true}}, {{u"rururHelpers"_s, 4}}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        setAccount(entry.account);
        // Requests pile up over the cases, so only those after this count belong to the current
        // one.
        const qsizetype before = saves().size();
        awaitTask(entry.choose(page));
        EXPECT_EQ(saves().mid(before), entry.sent);
    }
}

TEST_F(ChatDefaultsSettingsTest, EveryPiOnlyModelLeavesOnlyTheHarnessToChange)
{
    // No free model is left to move to, so the Pi-only default stays in place instead of being
    // cleared.
    models({model(u"pi1"_s, {}, true), model(u"pi2"_s, {}, true)});
    setAccount({{u"defaultModel"_s, u"pi1"_s}});
    awaitTask(page.setHarness(u"dsh"_s));
    EXPECT_EQ(saves(), (QList<QJsonObject>{{{u"defaultHarness"_s, u"dsh"_s}}}));
    // With "dsh" saved, the Pi-only default keeps a row of its own.
    EXPECT_TRUE(page.choices().isEmpty());
    EXPECT_EQ(page.modelChoices(), (QList<ModelChoices::Choice>{{u"Current default"_s, u"pi1"_s}}));
}

TEST_F(ChatDefaultsSettingsTest, ASavedChangeReplacesTheAccountAndARefusalKeepsIt)
{
    setAccount({{u"visuals"_s, u"auto"_s}});
    awaitTask(page.setVisuals(u"rich"_s));
    EXPECT_EQ(page.visuals(), u"rich"_s);
    EXPECT_EQ(page.done(), u"Saved"_s);

    vudi.on("PATCH", u"/api/auth/me",
            FakeReply::json(400, QJsonObject{{u"message"_s, u"Unknown visuals."_s}}));
    awaitTask(page.setVisuals(u"off"_s));
    EXPECT_EQ(page.visuals(), u"rich"_s);
    EXPECT_EQ(page.problem(), u"Unknown visuals."_s);
    EXPECT_FALSE(page.done());

    // The status is 200 but the record belongs to u9, so it must not replace the signed-in
    // account.
    vudi.on("PATCH", u"/api/auth/me",
            FakeReply::json(200, QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, u"u9"_s}}}}));
    awaitTask(page.setVisuals(u"off"_s));
    EXPECT_EQ(page.problem(), u"Account update could not be verified."_s);
    EXPECT_EQ(page.visuals(), u"rich"_s);
    EXPECT_FALSE(workspace->alerts().error());
}

} // namespace ChatDefaultsSettingsTestLocal
