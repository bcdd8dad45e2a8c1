/*
 * Checks the dialog that opens a link of this server, either to an existing chat or to a new one
 * with a draft. Most tests script the fake server, run LinkView directly and then look at the
 * requests sent, the problem text and the chats handed to the callback. The tests on
 * LinkViewWidget check how the same state shows in labels and buttons. A view reports through the
 * callback only once it has a confirmed chat or is cancelled; a failure stays in problem().
 */
#include "app/conversation/links/LinkView.h"
#include "app/conversation/links/LinkViewWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <ostream>

namespace {

const QString chatId = QStringLiteral("3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b");

// Text that is not valid JSON gives an empty object and no error, so a typo in a literal shows up
// only as a failed comparison.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class LinkViewTest : public WorkspaceFixture
{
protected:
    LinkViewTest()
    {
        // The models must be known before a view is made, since a draft link is matched against
        // them. One lists the efforts low and high, the other lists none.
        PartWrites::setModels(
            *workspace, {Record(object(R"({"id": "m-fast", "thinkingLevels": ["low", "high"]})")),
                         Record(object(R"({"id": "m-plain"})"))});
    }

    QString link(const QString& pathAndQuery) const { return vudi.originText() + pathAndQuery; }

    // The callback writes into the fixture through this, so a view must not outlive its test; the
    // local unique_ptr sees to that.
    std::unique_ptr<LinkView> makeView(const QString& address)
    {
        return std::make_unique<LinkView>(
            workspace->api(), workspace->chatList(), workspace->drafts(),
            [this](std::optional<Record> chat) { finished.append(chat); }, address);
    }

    // The smallest answer that names a chat. Tests pass a wrong or an empty id to see it refused.
    static FakeReply chatAnswer(const QString& id)
    {
        return FakeReply::json(
            200, QJsonObject{{QStringLiteral("chat"), QJsonObject{{QStringLiteral("id"), id}}}});
    }

    // One entry for each call of the callback, with an empty optional for a cancel. The size tells
    // whether the view finished at all, which a single optional could not.
    QList<std::optional<Record>> finished;
};

struct DraftCase
{
    const char* name;
    const char* query;
    // What goes into the body besides "mode" and "harness".
    const char* options;
    // The label shown, not the id sent: a model the workspace does not know reads "Account
    // default".
    const char* model;
    // Empty: no "Reasoning" row.
    const char* reasoning;
};

void PrintTo(const DraftCase& row, std::ostream* out)
{
    *out << row.name;
}

class DraftLinkTest : public LinkViewTest, public testing::WithParamInterface<DraftCase>
{};

} // namespace

TEST_F(LinkViewTest, OnlyLinksOfThisServerOfferAnAction)
{
    // An empty field is neither wrong nor usable, so it shows no message and no button. The
    // address on elsewhere.test has a valid chat path and is refused for its host alone.
    struct Row
    {
        QString address;
        bool invalid;
        bool parses;
    };
    const Row rows[] = {
        {QString(), false, false},
        {QStringLiteral("hello there"), true, false},
        {QStringLiteral("https://elsewhere.test/c/") + chatId, true, false},
        {link(QStringLiteral("/c/not-a-uuid")), true, false},
        {link(QStringLiteral("/c/") + chatId), false, true},
        {link(QStringLiteral("/new?q=Hi")), false, true},
    };
    for (const Row& row : rows) {
        LinkViewWidget widget(
            *workspace, [](std::optional<Record>) {}, row.address);
        // isVisible() is false for a child until its window is shown, so without this call the
        // expected visible parts would all read as hidden.
        widget.show();
        const auto* invalid = widget.findChild<QLabel*>(QStringLiteral("link-invalid"));
        EXPECT_EQ(invalid->isVisible(), row.invalid) << row.address.toStdString();
        EXPECT_EQ(invalid->text(), QStringLiteral("Use a link from this server."));
        const bool open = widget.findChild<QPushButton*>(QStringLiteral("link-open"))->isVisible();
        const bool create =
            widget.findChild<QPushButton*>(QStringLiteral("link-create"))->isVisible();
        EXPECT_EQ(open || create, row.parses) << row.address.toStdString();
        EXPECT_FALSE(widget.findChild<QLabel*>(QStringLiteral("link-problem"))->isVisible());
        EXPECT_EQ(widget.findChild<QLabel*>(QStringLiteral("link-origin"))->text(),
                  vudi.originText());
    }
}

TEST_F(LinkViewTest, AChatLinkOpensTheChatTheServerConfirms)
{
    vudi.on("GET", QStringLiteral("/api/chats/") + chatId, chatAnswer(chatId));
    auto view = makeView(link(QStringLiteral("/c/") + chatId));
    awaitTask(view->opening());

    const auto sent = vudi.requests();
    // Counts everything the server received, so opening a chat costs exactly one request, which
    // asks for a single item through limit=1.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, QByteArray("GET"));
    EXPECT_EQ(sent.first().query,
              (QMap<QString, QString>{{QStringLiteral("limit"), QStringLiteral("1")}}));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first()->id(), chatId);
    EXPECT_FALSE(view->problem());
    EXPECT_FALSE(view->busy());
}

// A success status is not enough: the answer must carry the id asked for. The upper-case row shows
// that ids are compared exactly, although both spell the same UUID.
TEST_F(LinkViewTest, AnotherOrNoChatInTheAnswerIsUnavailable)
{
    const FakeReply answers[] = {
        chatAnswer(QStringLiteral("00000000-0000-4000-8000-000000000000")),
        FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}}),
        chatAnswer(chatId.toUpper()),
    };
    for (const FakeReply& answer : answers) {
        vudi.on("GET", QStringLiteral("/api/chats/") + chatId, answer);
        // A new view for each answer, so a message left from the turn before cannot satisfy the
        // check.
        auto view = makeView(link(QStringLiteral("/c/") + chatId));
        awaitTask(view->opening());
        EXPECT_EQ(view->problem(), QStringLiteral("Conversation unavailable."));
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_FALSE(view->busy());
    }
}

TEST_P(DraftLinkTest, CreatesAPersonalChatWithTheKnownModelAndEffort)
{
    const DraftCase& row = GetParam();
    vudi.on("POST", QStringLiteral("/api/chats"), chatAnswer(QStringLiteral("new-chat")));
    auto view =
        makeView(link(QStringLiteral("/new?q=Fix%20the%20build&") + QString::fromUtf8(row.query)));
    EXPECT_EQ(view->model(), QString::fromUtf8(row.model));
    // An absent effort and an empty one count as the same here, matching the empty string in the
    // table.
    EXPECT_EQ(view->reasoning().value_or(QString()), QString::fromUtf8(row.reasoning));
    awaitTask(view->opening());

    const auto sent = vudi.requestsTo(QStringLiteral("/api/chats"));
    ASSERT_EQ(sent.size(), 1);
    QJsonObject body = object(R"({"mode": "chat", "harness": "pi"})");
    const QJsonObject options = object(row.options);
    // The row's options are added to the fixed part and the whole body is compared, so a key sent
    // without need fails as well: with effort=max on m-fast there must be no "thinking".
    for (auto option = options.begin(); option != options.end(); ++option)
        body.insert(option.key(), option.value());
    EXPECT_EQ(sent.first().json(), body);
    EXPECT_TRUE(sent.first().query.isEmpty());
    // The prompt stays on this device.
    EXPECT_FALSE(sent.first().body.contains("Fix the build"));
    // value() would return a default entry for a missing chat, so presence is checked first to
    // give a clearer failure.
    ASSERT_TRUE(workspace->drafts().entries().contains(QStringLiteral("new-chat")));
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("new-chat")).text,
              QStringLiteral("Fix the build"));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first()->id(), QStringLiteral("new-chat"));
}

// The effort is kept only if the model is known and lists it. With model=m-gone both are dropped
// and the body holds just mode and harness, yet the chat is still created.
INSTANTIATE_TEST_SUITE_P(
    Models, DraftLinkTest,
    testing::Values(DraftCase{"known_model_and_effort", "model=m-fast&effort=high",
                              R"({"model": "m-fast", "thinking": "high"})", "m-fast", "High"},
                    DraftCase{"effort_the_model_does_not_list", "model=m-fast&effort=max",
                              R"({"model": "m-fast"})", "m-fast", ""},
                    DraftCase{"model_without_efforts", "model=m-plain&effort=low",
                              R"({"model": "m-plain"})", "m-plain", ""},
                    DraftCase{"unknown_model", "model=m-gone&effort=high", "{}", "Account default",
                              ""},
                    DraftCase{"no_model", "effort=high", "{}", "Account default", ""}));

TEST_F(LinkViewTest, ADraftAlreadySavedForTheNewChatIsNotReplaced)
{
    vudi.on("POST", QStringLiteral("/api/chats"), chatAnswer(QStringLiteral("new-chat")));
    // Stored before the link is opened, under the id the server is about to return, so the new
    // prompt meets an existing draft.
    type(QStringLiteral("new-chat"), QStringLiteral("kept"));
    auto view = makeView(link(QStringLiteral("/new?q=Other")));
    awaitTask(view->opening());
    EXPECT_EQ(view->problem(), QStringLiteral("A draft is already saved in this conversation."));
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("new-chat")).text,
              QStringLiteral("kept"));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(vudi.requestsTo(QStringLiteral("/api/chats")).size(), 1);

    // The server would now answer without a usable id. Seeing the draft message again shows that
    // the retry goes on with the chat created the first time and does not depend on a new answer.
    vudi.on("POST", QStringLiteral("/api/chats"), chatAnswer(QString()));
    awaitTask(view->opening());
    EXPECT_EQ(view->problem(), QStringLiteral("A draft is already saved in this conversation."));
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(LinkViewTest, AFailureStaysVisibleWhileARetryRuns)
{
    vudi.on("GET", QStringLiteral("/api/chats/") + chatId,
            FakeReply::error(403, QStringLiteral("You cannot open this chat."),
                             QStringLiteral("forbidden")));
    LinkViewWidget widget(
        *workspace, [this](std::optional<Record> chat) { finished.append(chat); },
        link(QStringLiteral("/c/") + chatId));
    widget.show();
    awaitTask(widget.view().opening());
    auto* problem = widget.findChild<QLabel*>(QStringLiteral("link-problem"));
    EXPECT_EQ(problem->text(), QStringLiteral("You cannot open this chat."));
    EXPECT_TRUE(problem->isVisible());
    // The failure belongs to the dialog and must not also appear as an alert of the workspace. The
    // address stays in the field so that it can be tried again.
    EXPECT_FALSE(workspace->alerts().error());
    EXPECT_EQ(widget.findChild<QPlainTextEdit*>()->toPlainText(),
              link(QStringLiteral("/c/") + chatId));

    // Holding the answer back keeps the view busy for as long as the checks below need; an
    // immediate reply could finish before them.
    vudi.on("GET", QStringLiteral("/api/chats/") + chatId, chatAnswer(chatId).held());
    widget.findChild<QPushButton*>(QStringLiteral("link-open"))->click();
    // The click only starts the request, so the test waits until it has reached the server before
    // it looks at the busy state.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    EXPECT_TRUE(widget.view().busy());
    EXPECT_TRUE(problem->isVisible());
    // Cancel is locked as well as open while a request runs, so the dialog cannot finish in two
    // ways.
    EXPECT_FALSE(widget.findChild<QPushButton*>(QStringLiteral("link-cancel"))->isEnabled());
    EXPECT_FALSE(widget.findChild<QPushButton*>(QStringLiteral("link-open"))->isEnabled());
    EXPECT_TRUE(widget.findChild<QWidget*>(QStringLiteral("link-busy"))->isVisible());
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !widget.view().busy(); }));
    // The one entry comes from the retry; the failed first attempt did not call the callback.
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(LinkViewTest, CancelHandsBackNothing)
{
    // Made without an address and never shown, which is enough here because click() works on a
    // hidden button.
    LinkViewWidget widget(*workspace,
                          [this](std::optional<Record> chat) { finished.append(chat); });
    widget.findChild<QPushButton*>(QStringLiteral("link-cancel"))->click();
    ASSERT_EQ(finished.size(), 1);
    // Cancelling still calls the callback once, with no chat in it, so the owner learns that the
    // dialog is done.
    EXPECT_FALSE(finished.first().has_value());
}
