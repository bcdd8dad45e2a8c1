/*
 * Covers the stage before the prompt is posted, in which documents are uploaded one by one and
 * their stored names are written into the draft. Tests hold a chosen upload open, change the draft
 * or the chat, and release it to see whether the prompt still goes out. Photos skip this stage and
 * travel inside the body. Names stored so far stay on the draft, so a later send can reuse them.
 */
#include "tests/app/delivery/DeliveryFixture.h"

#include <ostream>

namespace {

// The alert expected when the chat is still listed but is no longer the kind of chat the send
// began with.
QString changedRefusal()
{
    return QStringLiteral("This conversation changed. Review it before sending.");
}

class DeliveryUploadTest : public DeliveryFixture
{
protected:
    // Every upload is stored as "stored-<n>"; the ones numbered in `holding` wait for release.
    void answerUploads(QSet<int> holding = {})
    {
        // Shared with the handler, which runs after this method has returned. The first upload is
        // number 1, so holding {2} stops the second one.
        auto count = std::make_shared<int>(0);
        vudi.on("POST", "/api/chats/c1/uploads", [count, holding](const FakeRequest&) {
            ++*count;
            FakeReply reply = FakeReply::json(
                200, QJsonObject{{QStringLiteral("files"),
                                  QJsonArray{QJsonObject{
                                      {QStringLiteral("name"),
                                       QStringLiteral("stored-") + QString::number(*count)}}}}});
            return holding.contains(*count) ? reply.held() : reply;
        });
    }

    // A file without a stored name gives an empty string, which keeps the list aligned with the
    // draft's files.
    QStringList storedNames() const
    {
        QStringList names;
        for (const DraftFile& file : draft().files)
            names.append(file.uploadedName().value_or(QString()));
        return names;
    }
};

TEST_F(DeliveryUploadTest, FilesAreUploadedInOrderAndNamedInTheBody)
{
    type(QStringLiteral("c1"), QStringLiteral("See these"));
    attachAll(QStringLiteral("c1"),
              {document(QStringLiteral("a.txt")), photo(), document(QStringLiteral("b.txt"))});
    answerUploads();
    answerPrompts(FakeReply::json(200, okAnswer()));

    sendNow();

    ASSERT_EQ(uploads().size(), 2);
    ASSERT_EQ(prompts().size(), 1);
    const QJsonObject body = prompts().first().json();
    EXPECT_EQ(body.value(QStringLiteral("attachments")),
              QJsonArray({QStringLiteral("stored-1"), QStringLiteral("stored-2")}));
    EXPECT_EQ(body.value(QStringLiteral("images")).toArray().size(), 1);
}

// The 502 leaves the prompt uncertain after its file was stored. The resend must reuse that name,
// because a second upload would yield stored-2 and change the body sent under the same key.
TEST_F(DeliveryUploadTest, AResendDoesNotUploadAgain)
{
    type(QStringLiteral("c1"), QStringLiteral("See this"));
    attachAll(QStringLiteral("c1"), {document(QStringLiteral("a.txt"))});
    answerUploads();
    answerPrompts(FakeReply::error(502, QStringLiteral("Gateway."), QString()));

    sendNow();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("stored-1")});
    answerPrompts(FakeReply::json(200, okAnswer()));
    awaitTask(workspace->delivery().resend());

    EXPECT_EQ(uploads().size(), 1);
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_EQ(prompts().last().body, prompts().first().body);
}

// The edit lands while b.txt is held, after a.txt has its name. The uploads go on to the third
// file, but the changed draft takes no more names and the send ends without a prompt, an alert or
// an outbox entry.
TEST_F(DeliveryUploadTest, AnEditDuringTheUploadsStopsBeforeThePost)
{
    type(QStringLiteral("c1"), QStringLiteral("Two files"));
    attachAll(QStringLiteral("c1"),
              {document(QStringLiteral("a.txt")), document(QStringLiteral("b.txt")),
               document(QStringLiteral("c.txt"))});
    answerUploads({2});
    answerPrompts(FakeReply::json(200, okAnswer()));

    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // Shows that each name is saved as soon as its upload ends, not once all of them are done.
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("stored-1"), QString(), QString()}));
    workspace->drafts().edit(listed(),
                             [](PromptDraft& draft) { draft.text = QStringLiteral("Changed"); });
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    // The remaining uploads still ran, but only the name from before the edit was kept.
    EXPECT_EQ(uploads().size(), 3);
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("stored-1"), QString(), QString()}));
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
    EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    EXPECT_FALSE(workspace->alerts().error().has_value());
}

// A failed upload ends the send before any attempt is recorded, so the draft is not unresolved and
// no resend is pending. The first file keeps its name and the second stays without one.
TEST_F(DeliveryUploadTest, AFailedUploadIsReportedAndKeepsTheNamesSoFar)
{
    type(QStringLiteral("c1"), QStringLiteral("Two files"));
    attachAll(QStringLiteral("c1"),
              {document(QStringLiteral("a.txt")), document(QStringLiteral("b.txt"))});
    auto count = std::make_shared<int>(0);
    vudi.on("POST", "/api/chats/c1/uploads", [count](const FakeRequest&) {
        if (++*count == 2)
            return FakeReply::error(413, QStringLiteral("That file is too large."),
                                    QStringLiteral("too_large"));
        return FakeReply::json(
            200, QJsonObject{
                     {QStringLiteral("files"),
                      QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("kept")}}}}});
    });

    sendNow();

    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("That file is too large."));
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("kept"), QString()}));
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
    EXPECT_FALSE(draft().attempt.has_value());
}

// One document is enough to refuse the whole draft. The check comes before any transfer, so
// neither the upload nor the photo that would be allowed leaves.
TEST_F(DeliveryUploadTest, ASessionTakesPhotosOnly)
{
    PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1")))});
    driveable();
    attachAll(QStringLiteral("c1"), {photo(), document(QStringLiteral("notes.txt"))});
    answerUploads();

    sendNow();

    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("A Voda session takes photos only."));
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
}

// Even with two photos no upload is made. The revision 3 comes from the chat's execution object
// and goes along with the client's id.
TEST_F(DeliveryUploadTest, ASessionGetsItsPhotosInsideTheBodyWithItsControlFields)
{
    PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1")))});
    driveable();
    attachAll(QStringLiteral("c1"),
              {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))});
    answerPrompts(FakeReply::json(200, okAnswer()));

    sendNow();

    EXPECT_TRUE(uploads().isEmpty());
    ASSERT_EQ(prompts().size(), 1);
    const QJsonObject body = prompts().first().json();
    EXPECT_EQ(body.value(QStringLiteral("images")).toArray().size(), 2);
    EXPECT_EQ(body.value(QStringLiteral("expectedControllerRevision")), 3);
    EXPECT_EQ(body.value(QStringLiteral("client")).toObject().value(QStringLiteral("id")),
              QStringLiteral("client-1"));
}

// One way for c1 to change while its upload is held. The function gets the plain chat and returns
// the one to list in its place.
struct ChatChange
{
    const char* name;
    std::function<QJsonObject(QJsonObject)> change;
};

// Needed for readable failures, since GoogleTest cannot print a std::function usefully.
void PrintTo(const ChatChange& row, std::ostream* out)
{
    *out << row.name;
}

// Builds on the upload fixture to use answerUploads() and storedNames() with each change.
class DeliveryChangedTest : public DeliveryUploadTest,
                            public testing::WithParamInterface<ChatChange>
{};

// The chat is looked at again after the uploads, because it may have changed since the send began.
// The refusal keeps the draft's key and the stored name, so only the prompt itself is withheld.
TEST_P(DeliveryChangedTest, AChatThatChangedDuringTheUploadsIsRefused)
{
    type(QStringLiteral("c1"), QStringLiteral("A file"));
    attachAll(QStringLiteral("c1"), {document(QStringLiteral("a.txt"))});
    answerUploads({1});
    // An accepting answer is registered on purpose: an empty list of prompts then shows that the
    // send stopped by itself.
    answerPrompts(FakeReply::json(200, okAnswer()));
    const QString key = keyOf();

    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    // Replaces the list while the upload is held, so the send began with the plain chat and
    // resumes with the changed one.
    PartWrites::setChats(*workspace, {Record(GetParam().change(plainChat(QStringLiteral("c1"))))});
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    EXPECT_EQ(workspace->alerts().error(), changedRefusal());
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(keyOf(), key);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("stored-1")});
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
}

// The first row keeps the chat and adds one field; the second ignores its argument and returns a
// session with the same id, so the chat is still found but is of another kind.
INSTANTIATE_TEST_SUITE_P(Changes, DeliveryChangedTest,
                         testing::Values(ChatChange{"became_managed",
                                                    [](QJsonObject chat) {
                                                        chat.insert(QStringLiteral("agentTaskId"),
                                                                    QStringLiteral("t1"));
                                                        return chat;
                                                    }},
                                         ChatChange{"became_a_session",
                                                    [](QJsonObject) {
                                                        return sessionChat(QStringLiteral("c1"));
                                                    }}),
                         [](const testing::TestParamInfo<ChatChange>& info) {
                             return std::string(info.param.name);
                         });

// Differs from a changed chat in that no alert is raised: with c1 no longer listed, the send just
// ends and leaves the running sends.
TEST_F(DeliveryUploadTest, AChatGoneDuringTheUploadsStopsQuietly)
{
    type(QStringLiteral("c1"), QStringLiteral("A file"));
    attachAll(QStringLiteral("c1"), {document(QStringLiteral("a.txt"))});
    answerUploads({1});

    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    PartWrites::setChats(*workspace, {});
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    EXPECT_FALSE(workspace->alerts().error().has_value());
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
}

} // namespace
