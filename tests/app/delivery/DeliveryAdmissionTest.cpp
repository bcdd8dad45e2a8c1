/*
 * Checks which drafts delivery lets out and which it holds back. Stop rows bring the workspace
 * into a state that must block a send, and the test compares drafts and sending marks before and
 * after. The other tests cover two sends in a row, the expected draft key, and photos for models
 * with different vision values. A good answer is registered throughout, so a send that wrongly
 * gets through shows up as a request.
 */
#include "tests/app/delivery/DeliveryFixture.h"

#include <ostream>

namespace {

struct Stop
{
    const char* name;
    // Sets up the blocking state and returns the draft key that the send is told to expect, or no
    // value when the send names none.
    std::function<std::optional<QString>(Workspace&)> prepare;
};

void PrintTo(const Stop& row, std::ostream* out)
{
    *out << row.name;
}

class DeliveryStopTest : public DeliveryFixture, public testing::WithParamInterface<Stop>
{};

// Being held back must be silent: no request, no error, nothing waiting, and the draft keeps both
// its key and its attempt.
TEST_P(DeliveryStopTest, SendsNothingAndChangesNothing)
{
    answerPrompts(FakeReply::json(200, okAnswer()));
    const std::optional<QString> expecting = GetParam().prepare(*workspace);
    // Taken after the preparation, which itself changes drafts and sending marks. Only the effect
    // of the send is compared.
    const Drafts::Map before = workspace->drafts().entries();
    const QSet<QString> sending = workspace->delivery().sending();

    sendNow(QStringLiteral("c1"), expecting);

    EXPECT_TRUE(vudi.requests().isEmpty());
    // Compared with the snapshot and not with an empty set, because the already_sending row starts
    // with c1 marked.
    EXPECT_EQ(workspace->delivery().sending(), sending);
    EXPECT_FALSE(workspace->alerts().error().has_value());
    EXPECT_TRUE(workspace->delivery().waiting().isEmpty());
    // Ends the test on a difference, since the checks below read the draft of c1 and need it to
    // exist still.
    ASSERT_EQ(workspace->drafts().entries().keys(), before.keys());
    // In the no_draft row there is no draft whose key could be compared.
    if (!before.isEmpty()) {
        EXPECT_EQ(draft().key, before.value(QStringLiteral("c1")).key);
        EXPECT_EQ(draft().attempt, before.value(QStringLiteral("c1")).attempt);
    }
}

// The row lambdas receive just the workspace and cannot call the fixture's type(), so this free
// function gives them a draft for c1.
void typeInto(Workspace& workspace, const QString& text)
{
    workspace.drafts().change(QStringLiteral("c1"),
                              [&](PromptDraft& draft) { draft.updateText(text, std::nullopt); });
}

INSTANTIATE_TEST_SUITE_P(
    Admission, DeliveryStopTest,
    testing::Values(Stop{"no_draft",
                         [](Workspace&) {
                             return std::optional<QString>();
                         }},
                    Stop{"blank_draft",
                         [](Workspace& workspace) {
                             // Spaces, line breaks and tabs alone count as blank, although the
                             // text is not empty.
                             typeInto(workspace, QStringLiteral(" \n\t"));
                             return std::optional<QString>();
                         }},
                    Stop{"already_sending",
                         [](Workspace& workspace) {
                             // The draft could be sent as it is, so the mark set next is the only
                             // thing in the way.
                             typeInto(workspace, QStringLiteral("Hi"));
                             PartWrites::setSending(workspace, {QStringLiteral("c1")});
                             return std::optional<QString>();
                         }},
                    Stop{"conflicting",
                         [](Workspace& workspace) {
                             typeInto(workspace, QStringLiteral("Hi"));
                             workspace.drafts().change(QStringLiteral("c1"),
                                                       [](PromptDraft& draft) { draft.reused(); });
                             return std::optional<QString>();
                         }},
                    Stop{"other_key_expected",
                         [](Workspace& workspace) {
                             typeInto(workspace, QStringLiteral("Hi"));
                             // The draft has a key of its own, so this one cannot match: the send
                             // was meant for an earlier state of the draft.
                             return std::optional<QString>(QStringLiteral("an-older-key"));
                         }},
                    Stop{"session_out_of_reach",
                         [](Workspace& workspace) {
                             // A session chat that is not made driveable, in contrast to the
                             // session rows of DeliveryVisionTest.
                             PartWrites::setChats(workspace,
                                                  {Record(sessionChat(QStringLiteral("c1")))});
                             typeInto(workspace, QStringLiteral("Hi"));
                             return std::optional<QString>();
                         }}),
    [](const testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

class DeliveryAdmissionTest : public DeliveryFixture
{};

// The held answer keeps the first send open, so the second surely falls into that time.
TEST_F(DeliveryAdmissionTest, TheSecondOfTwoQuickSendsDoesNothing)
{
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    answerPrompts(FakeReply::json(200, okAnswer()).held());
    const auto first = startSend();
    // Checked before any waiting: the mark must be set as soon as the send starts, because it is
    // what stops the second one.
    ASSERT_TRUE(workspace->delivery().sending().contains(QStringLiteral("c1")));
    sendNow();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *first; }));
    EXPECT_EQ(prompts().size(), 1);
}

// The counterpart of the other_key_expected row: with the draft's present key the send goes
// through.
TEST_F(DeliveryAdmissionTest, TheExpectedKeyLetsTheUnchangedDraftGo)
{
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    answerPrompts(FakeReply::json(200, okAnswer()));
    sendNow(QStringLiteral("c1"), keyOf());
    EXPECT_EQ(prompts().size(), 1);
}

struct Vision
{
    const char* name;
    // A JSON value instead of a bool, so that rows can hold text, a number or, with Undefined, no
    // entry at all.
    QJsonValue vision;
    bool voda;
    // The message expected when photos are refused; no value means that the prompt is sent.
    std::optional<QString> refusal;
};

void PrintTo(const Vision& row, std::ostream* out)
{
    *out << row.name;
}

class DeliveryVisionTest : public DeliveryFixture, public testing::WithParamInterface<Vision>
{};

TEST_P(DeliveryVisionTest, OnlyAModelThatSaysNoRefusesPhotos)
{
    const Vision& row = GetParam();
    QJsonObject model{
        {QStringLiteral("id"), row.voda ? QStringLiteral("vm1") : QStringLiteral("m1")}};
    if (!row.vision.isUndefined())
        model.insert(QStringLiteral("vision"), row.vision);
    // The other list gives the opposite answer under the same id, so a look into the wrong
    // list shows.
    QJsonObject decoy = model;
    // A refused row has false in the right list and gets true here, while an accepted row gets
    // false.
    decoy.insert(QStringLiteral("vision"), row.refusal.has_value());
    if (row.voda) {
        PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1")))});
        // Makes the session reachable, so that the model's answer is the only possible reason for
        // a refusal.
        driveable();
        PartWrites::setVodaModels(*workspace, {Record(model)});
        PartWrites::setModels(*workspace, {Record(decoy)});
    } else {
        PartWrites::setModels(*workspace, {Record(model)});
        PartWrites::setVodaModels(*workspace, {Record(decoy)});
    }
    attachAll(QStringLiteral("c1"), {photo()});
    const QString key = keyOf();
    answerPrompts(FakeReply::json(200, okAnswer()));

    sendNow();

    EXPECT_EQ(workspace->alerts().error(), row.refusal);
    EXPECT_EQ(prompts().size(), row.refusal ? 0 : 1);
    // A refusal must leave the draft ready for another try: same key, photo still attached, no
    // attempt begun and nothing left in the outbox.
    if (row.refusal) {
        EXPECT_EQ(keyOf(), key);
        EXPECT_EQ(draft().files.size(), 1);
        EXPECT_FALSE(draft().attempt.has_value());
        EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    }
    // Holds for both outcomes: the mark is gone after a refusal as well as after a finished send.
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
}

const QString noPhotos = QStringLiteral("Select a model that supports photos before sending.");

// Only a real JSON false refuses. A missing value, the text "false" and the number 0 let the photo
// through.
INSTANTIATE_TEST_SUITE_P(
    Models, DeliveryVisionTest,
    testing::Values(Vision{"vision_false", false, false, noPhotos},
                    Vision{"vision_true", true, false, {}},
                    Vision{"vision_missing", QJsonValue::Undefined, false, {}},
                    Vision{"vision_as_text", QStringLiteral("false"), false, {}},
                    Vision{"vision_as_zero", 0, false, {}},
                    Vision{"session_model_false", false, true, noPhotos},
                    Vision{"session_model_true", true, true, {}}),
    [](const testing::TestParamInfo<Vision>& info) { return std::string(info.param.name); });

TEST_F(DeliveryAdmissionTest, APhotoForAnUnlistedModelIsSent)
{
    // The one listed model says no but has another id. Its answer must not be applied to the
    // chat's own model, which is not in the list.
    PartWrites::setModels(*workspace,
                          {Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("other")},
                                              {QStringLiteral("vision"), false}})});
    attachAll(QStringLiteral("c1"), {photo()});
    answerPrompts(FakeReply::json(200, okAnswer()));
    sendNow();
    EXPECT_EQ(prompts().size(), 1);
}

} // namespace
