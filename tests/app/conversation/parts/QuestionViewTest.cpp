/*
 * Draws question records in a real widget over a workspace fixture and a fake server, then
 * compares the buttons on screen and the JSON that arrives. A test builds its question from JSON
 * text, lets draw() show it, clicks a control and reads the posted body back once the open chat is
 * no longer busy. The fake server keeps its requests for the length of a test, so a test that
 * sends several answers has to tell new requests from earlier ones. Two tests call the view
 * without a click, for cases where the buttons would hide what the view itself refuses.
 */
#include "app/conversation/questions/QuestionView.h"
#include "app/conversation/questions/QuestionViewWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <ostream>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace QuestionViewTestLocal {

namespace {

// Answers are posted here, while taking a supervised question over goes to a path of its own. The
// c1 in it must match the id of the chat record below.
const QString responsePath = QStringLiteral("/api/chats/c1/ui-response");

Record question(QJsonObject fields)
{
    return Record(std::move(fields));
}

// A JSON object written as JSON text.
QJsonObject object(const char* json)
{
    // Text that does not parse gives an empty object, so a typo in a test's JSON shows up as a
    // question without fields and not as a parse error.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

FakeReply ok()
{
    return FakeReply::json(200, QByteArray(R"({"ok": true})"));
}

class QuestionViewTest : public WorkspaceFixture
{
protected:
    // Registers both replies and lists the chat before any widget exists. The chat member can be
    // used here because default member initialisers run before the constructor body.
    QuestionViewTest()
    {
        vudi.on("POST", responsePath, ok());
        vudi.on("POST", QStringLiteral("/api/chats/c1/questions/q1/take"), ok());
        PartWrites::setChats(*workspace, {chat});
    }

    std::unique_ptr<QuestionViewWidget> draw(const QJsonObject& fields)
    {
        auto widget = std::make_unique<QuestionViewWidget>(
            workspace->openChat(), workspace->alerts(), chat, question(fields));
        // Showing is part of the setup: the prefill is put into the answer field when the question
        // comes on screen.
        widget->show();
        QApplication::processEvents();
        return widget;
    }

    // Gives "objectName:text" for the buttons in the order findChildren meets them. The rows
    // compare whole lists, so a button that is extra, missing or moved fails the test.
    QStringList buttons(QWidget* widget) const
    {
        QStringList names;
        for (QPushButton* button : widget->findChildren<QPushButton*>())
            names.append(button->objectName() + QLatin1Char(':') + button->text());
        return names;
    }

    // The one body the workspace posted for the answer.
    QJsonObject sentBody(const QString& path)
    {
        // Waits for the request first and for the end of the busy state second; in the other order
        // the wait could end before the send had begun.
        EXPECT_TRUE(waitUntil([&] { return !vudi.requestsTo(path).isEmpty(); }));
        EXPECT_TRUE(waitUntil([&] { return !workspace->openChat().busy(); }));
        const auto sent = vudi.requestsTo(path);
        EXPECT_EQ(sent.size(), 1);
        // The empty object keeps first() off an empty list. TakingOverPostsToTheQuestionsOwnPath
        // expects an empty body too, so there it is the wait and the count above that expose a
        // request that was never sent.
        return sent.isEmpty() ? QJsonObject() : sent.first().json();
    }

    Record chat = chatRecord(QStringLiteral("c1"));
};

struct ControlsCase
{
    const char* name;
    QJsonObject question;
    QStringList buttons;
    // Whether the free-text answer field is expected beside the buttons.
    bool field;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the row, so a failure
// shows the row's name and not the bytes of the struct.
void PrintTo(const ControlsCase& row, std::ostream* out)
{
    *out << row.name;
}

class QuestionControlsTest : public QuestionViewTest,
                             public testing::WithParamInterface<ControlsCase>
{};

// Takes the fields by value, so the caller's object stays unsupervised. An existing "supervision"
// entry would be replaced.
QJsonObject supervised(QJsonObject fields)
{
    fields.insert(QStringLiteral("supervision"),
                  QJsonObject{{QStringLiteral("state"), QStringLiteral("supervisor")}});
    return fields;
}

const QString cancel = QStringLiteral("question-cancel:Cancel question");

} // namespace

TEST_P(QuestionControlsTest, OffersTheControlsOfItsMethod)
{
    const ControlsCase& row = GetParam();
    auto widget = draw(row.question);
    EXPECT_EQ(buttons(widget.get()), row.buttons);
    // Tests for the presence of the field, not its visibility: a question answered by buttons has
    // no such child at all.
    EXPECT_EQ(widget->findChild<QPlainTextEdit*>(QStringLiteral("question-answer")) != nullptr,
              row.field);
}

// A question without a method gets the typed field, and a select without options is left with
// Cancel alone. The option "B & C" is expected as "B && C" because Qt reads a single ampersand in
// a button's text as a shortcut mark. Supervision replaces the controls, Cancel included, but only
// for the state "supervisor": "watching" leaves the confirm buttons as they were.
INSTANTIATE_TEST_SUITE_P(
    Methods, QuestionControlsTest,
    testing::Values(
        ControlsCase{"confirm",
                     object(R"({"id": "q1", "method": "confirm"})"),
                     {QStringLiteral("question-yes:Yes"), QStringLiteral("question-no:No"), cancel},
                     false},
        ControlsCase{
            "select",
            object(R"({"id": "q1", "method": "select", "options": ["A", "B & C"]})"),
            {QStringLiteral("question-option:A"), QStringLiteral("question-option:B && C"), cancel},
            false},
        ControlsCase{"select_without_options",
                     object(R"({"id": "q1", "method": "select"})"),
                     {cancel},
                     false},
        ControlsCase{"typed",
                     object(R"({"id": "q1"})"),
                     {QStringLiteral("question-submit:Submit"), cancel},
                     true},
        ControlsCase{"supervised_confirm",
                     supervised(object(R"({"id": "q1", "method": "confirm"})")),
                     {QStringLiteral("question-take:Answer myself")},
                     false},
        ControlsCase{"supervised_typed",
                     supervised(object(R"({"id": "q1"})")),
                     {QStringLiteral("question-take:Answer myself")},
                     false},
        ControlsCase{"other_supervision_state",
                     object(R"({"id": "q1", "method": "confirm",
                                "supervision": {"state": "watching"}})"),
                     {QStringLiteral("question-yes:Yes"), QStringLiteral("question-no:No"), cancel},
                     false}));

TEST_F(QuestionViewTest, HeadlinePlaceholderAndMessageHaveDefaults)
{
    auto bare = draw(object(R"({"id": "q1"})"));
    EXPECT_EQ(bare->findChild<QLabel*>(QStringLiteral("question-title"))->text(),
              QStringLiteral("Question"));
    // Without a message there is no label at all, so no empty line takes up room.
    EXPECT_EQ(bare->findChild<QLabel*>(QStringLiteral("question-message")), nullptr);
    EXPECT_EQ(bare->findChild<QPlainTextEdit*>()->placeholderText(), QStringLiteral("Your answer"));

    auto full = draw(object(R"({"id": "q1", "title": "<b>Deploy?</b>",
                                "message": "To production", "placeholder": "Reason"})"));
    EXPECT_EQ(full->findChild<QLabel*>(QStringLiteral("question-title"))->text(),
              QStringLiteral("<b>Deploy?</b>"));
    // Plain text format is what makes the tags in the title appear as typed characters; with Qt's
    // automatic detection "<b>Deploy?</b>" would be drawn bold.
    EXPECT_EQ(full->findChild<QLabel*>(QStringLiteral("question-title"))->textFormat(),
              Qt::PlainText);
    EXPECT_EQ(full->findChild<QLabel*>(QStringLiteral("question-message"))->text(),
              QStringLiteral("To production"));
    EXPECT_EQ(full->findChild<QPlainTextEdit*>()->placeholderText(), QStringLiteral("Reason"));
}

TEST_F(QuestionViewTest, EachAnswerSendsTheIdAndExactlyOneValue)
{
    struct Row
    {
        const char* button;
        QJsonObject question;
        QJsonObject body;
    };
    const QJsonObject confirm = object(R"({"id": "q1", "method": "confirm"})");
    // The option goes out as "B & C", without the doubled ampersand of its button. The last row
    // has no id and still sends one, as an empty string.
    const Row rows[] = {
        {"question-yes", confirm, object(R"({"id": "q1", "confirmed": true})")},
        {"question-no", confirm, object(R"({"id": "q1", "confirmed": false})")},
        {"question-option", object(R"({"id": "q1", "method": "select", "options": ["B & C"]})"),
         object(R"({"id": "q1", "value": "B & C"})")},
        {"question-cancel", confirm, object(R"({"id": "q1", "cancelled": true})")},
        {"question-yes", object(R"({"method": "confirm"})"),
         object(R"({"id": "", "confirmed": true})")},
    };
    for (const Row& row : rows) {
        // Requests pile up over the loop, so a row waits for the count to grow: the first from 0
        // to 1, the second from 1 to 2.
        const qsizetype before = vudi.requestsTo(responsePath).size();
        auto widget = draw(row.question);
        widget->findChild<QPushButton*>(QString::fromUtf8(row.button))->click();
        ASSERT_TRUE(waitUntil([&] { return vudi.requestsTo(responsePath).size() > before; }))
            << row.button;
        // The next row's buttons would be disabled, and its click lost, if the workspace were
        // still busy with this answer.
        ASSERT_TRUE(waitUntil([&] { return !workspace->openChat().busy(); }));
        // Compares the whole object, so a second value sent beside the expected one fails as well.
        EXPECT_EQ(vudi.requestsTo(responsePath).last().json(), row.body) << row.button;
    }
}

TEST_F(QuestionViewTest, SubmitSendsTheAnswerAsTyped)
{
    auto widget = draw(object(R"({"id": "q1"})"));
    auto* field = widget->findChild<QPlainTextEdit*>(QStringLiteral("question-answer"));
    auto* submit = widget->findChild<QPushButton*>(QStringLiteral("question-submit"));
    EXPECT_FALSE(submit->isEnabled());
    // Blanks count as an answer here: three spaces enable Submit and are sent untrimmed.
    field->setPlainText(QStringLiteral("   "));
    EXPECT_TRUE(submit->isEnabled());
    submit->click();
    EXPECT_EQ(sentBody(responsePath), object(R"({"id": "q1", "value": "   "})"));
    // The view keeps what was typed; the transcript decides when the question goes.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("   "));
}

TEST_F(QuestionViewTest, ThePrefillIsTheAnswerWhenTheQuestionComesOnScreen)
{
    auto widget = draw(object(R"({"id": "q1", "prefill": "main branch\n"})"));
    auto* field = widget->findChild<QPlainTextEdit*>(QStringLiteral("question-answer"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("main branch\n"));
    // Replaces the prefill so that the next show has something to undo. Hiding and showing again
    // puts "main branch" and its line break back, and that is what Submit sends.
    field->setPlainText(QStringLiteral("typed"));
    widget->hide();
    widget->show();
    EXPECT_EQ(field->toPlainText(), QStringLiteral("main branch\n"));
    widget->findChild<QPushButton*>(QStringLiteral("question-submit"))->click();
    EXPECT_EQ(sentBody(responsePath), object(R"({"id": "q1", "value": "main branch\n"})"));
}

TEST_F(QuestionViewTest, TakingOverPostsToTheQuestionsOwnPath)
{
    auto widget = draw(supervised(object(R"({"id": "q1", "method": "confirm"})")));
    widget->findChild<QPushButton*>(QStringLiteral("question-take"))->click();
    EXPECT_EQ(sentBody(QStringLiteral("/api/chats/c1/questions/q1/take")), QJsonObject());
}

TEST_F(QuestionViewTest, AQuestionIdThatIsNoPathSegmentSendsNothing)
{
    // These ids would change the request path if pasted into it: an empty segment, steps upwards,
    // an extra segment, and a percent escape that decodes to q1.
    for (const char* id : {"", "../abort", "q1/take", "q%31", ".."}) {
        // Clears the message of the id before, which would otherwise satisfy the check for this
        // one.
        workspace->alerts().dismissError();
        QuestionView view(workspace->openChat(), workspace->alerts(), chat,
                          question(supervised({{QStringLiteral("id"), QString::fromUtf8(id)}})));
        view.takeOver();
        EXPECT_EQ(workspace->alerts().error(), QStringLiteral("This item has no valid identifier."))
            << id;
    }
    // Gives a request that was merely queued the chance to go out before the list is checked.
    QApplication::processEvents();
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(QuestionViewTest, EveryControlIsDisabledWhileTheWorkspaceIsBusy)
{
    // The typed question carries a prefill because Submit is disabled on an empty field, which
    // would fail the check that buttons are enabled again afterwards.
    const QJsonObject questions[] = {
        object(R"({"id": "q1", "method": "confirm"})"),
        object(R"({"id": "q1", "method": "select", "options": ["A", "B"]})"),
        object(R"({"id": "q1", "prefill": "ready"})"),
        supervised(object(R"({"id": "q1"})")),
    };
    for (const QJsonObject& fields : questions) {
        auto widget = draw(fields);
        PartWrites::setBusy(*workspace, true);
        // The search also returns inner widgets such as the editor's viewport, so the loop picks
        // out buttons and text fields.
        for (QWidget* control : widget->findChildren<QWidget*>()) {
            if (qobject_cast<QPushButton*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            }
        }
        PartWrites::setBusy(*workspace, false);
        for (QPushButton* button : widget->findChildren<QPushButton*>())
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
}

TEST_F(QuestionViewTest, ATapWhileBusySendsNothing)
{
    auto widget = draw(object(R"({"id": "q1", "method": "confirm"})"));
    PartWrites::setBusy(*workspace, true);
    // Calls the view directly, since click() does nothing on a disabled button and would leave the
    // view's own check untested.
    widget->view().confirm(true);
    PartWrites::setBusy(*workspace, false);
    QApplication::processEvents();
    EXPECT_TRUE(vudi.requestsTo(responsePath).isEmpty());
}

} // namespace QuestionViewTestLocal
