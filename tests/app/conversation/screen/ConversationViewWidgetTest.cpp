/*
 * Drives the conversation screen as a user would, with keys, scrolling and streamed words, and
 * checks what the transcript list, find bar, composer and status lines then show. The fixture
 * holds the workspace and the widget. A test typically sets history or connection state, calls
 * show(), acts, lets events run with settle() and reads the result back. Widgets are found by
 * object name and transcript rows by key, such as "post:user:1", so those strings are part of what
 * is tested. Asking the list for a built row tells whether that row has a widget at the moment,
 * which is how the tests see rows being created, kept or dropped.
 */
#include "tests/app/conversation/screen/ConversationWidgetFixture.h"

#include "app/conversation/ComposerWidget.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/conversation/TranscriptList.h"
#include "app/conversation/TranscriptViewWidget.h"
#include "app/conversation/attachments/AttachmentButtonWidget.h"
#include "app/conversation/posts/ProseText.h"
#include "app/kit/ScreenRegistry.h"
#include "app/workspace/Workspace.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Keys.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using namespace ScreenRecords;

// Whether the widget as drawn has text in red (and not only the text colour).
bool drawnInRed(QWidget& widget)
{
    const QImage drawn = widget.grab().toImage();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor ink = drawn.pixelColor(x, y);
            // One matching pixel is enough. A pixel of (200, 40, 40) counts, while white fails on
            // green and blue, and dark text fails on red.
            if (ink.red() > 150 && ink.green() < 110 && ink.blue() < 110)
                return true;
        }
    return false;
}

// Types each character into the widget as key presses.
void typeInto(QWidget* target, const QString& text)
{
    for (const QChar character : text) {
        // The key code is 0 and only the text carries the character, so this suits text fields but
        // not shortcuts. sendEvent delivers before it returns, so the event can live on the stack
        // and callers can check results at once.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(target, &press);
    }
}

// Sends Ctrl+Return straight to the target, so the result doesn't depend on which window is
// active.
void pressControlReturn(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
}

// Builds alternating messages numbered from 1: odd numbers are the user's and even ones the
// assistant's. conversation(200) therefore ends with assistant post 200, and the number also ends
// each post's row key.
QJsonArray conversation(int count)
{
    QJsonArray messages;
    for (int i = 1; i <= count; ++i) {
        const bool mine = i % 2;
        messages.append(entry(
            mine ? QStringLiteral("user") : QStringLiteral("assistant"),
            mine ? QStringLiteral("Question %1: how do I deploy the site?").arg(i)
                 : QStringLiteral("Answer %1: run the build, then copy the output folder to the "
                                  "server and restart the service so it picks up the new files.")
                       .arg(i),
            i));
    }
    return messages;
}

// Adds nothing to the fixture; TEST_F takes the suite's name from this class.
class ConversationViewWidgetTest : public ConversationWidgetFixture
{};

TEST_F(ConversationViewWidgetTest, LongTranscriptsBuildOnlyTheRowsInView)
{
    showHistory(conversation(10'000));
    show(chat());
    // One row for each of the 10,000 posts, plus the closing "end" row.
    EXPECT_EQ(list().rows().size(), 10'001);
    EXPECT_LT(list().builtCount(), 100);
    EXPECT_EQ(bar().value(), bar().maximum());
    EXPECT_TRUE(list().built(QStringLiteral("end")));
    EXPECT_FALSE(list().built(QStringLiteral("post:user:1")));
    // The scroll bar signals its new value within this call, and nothing settles before the next
    // check, so the rows at the top must be built during the scroll itself.
    bar().setValue(0);
    EXPECT_TRUE(list().built(QStringLiteral("post:user:1")));
    // Checked again after the jump, because rows built at the bottom must not pile up on top of
    // those built here.
    EXPECT_LT(list().builtCount(), 100);
}

TEST_F(ConversationViewWidgetTest, StreamedWordsRedrawOnlyTheAnswerTheyStreamInto)
{
    showHistory(conversation(2'000));
    show(chat());
    startAnswer();
    // With the answer started, the last three rows are post 2000, the streaming answer and "end",
    // so size - 3 is the finished answer just above the streaming one.
    const QString lastAnswer = list().rows().at(list().rows().size() - 3).key;
    QWidget* before = list().built(lastAnswer);
    ASSERT_TRUE(before);
    for (const QString& word : {QStringLiteral("Deploying "), QStringLiteral("now.")}) {
        streamWords(word);
        settle();
    }
    // The same pointer means the neighbouring post was neither rebuilt nor replaced while words
    // arrived below it.
    EXPECT_EQ(list().built(lastAnswer), before);
    const QString streamed = list().rows().at(list().rows().size() - 2).key;
    QWidget* answer = list().built(streamed);
    ASSERT_TRUE(answer);
    QStringList texts;
    // An answer can hold several text runs, so they are joined before searching instead of relying
    // on how the text is split.
    for (const ProseText* run : answer->findChildren<ProseText*>())
        texts.append(run->plainText());
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("Deploying now.")))
        << texts.join(QLatin1Char('|')).toStdString();
    // 2,000 posts, the streaming answer and "end": the second word extends the existing row and
    // adds none.
    EXPECT_EQ(list().rows().size(), 2'000 + 2);
    EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(ConversationViewWidgetTest, TheStreamingAnswerKeepsItsWidgetAndGrowsWithItsText)
{
    showHistory(conversation(20));
    show(chat());
    startAnswer();
    // The key is taken before any words arrive, so the row must exist as soon as the answer starts
    // and keep its key throughout.
    const QString streamed = list().rows().at(list().rows().size() - 2).key;
    QWidget* answer = nullptr;
    int height = 0;
    // Words, a paragraph's end now and then, marks whose closing restyles text before it, and a
    // code block line by line, by the frame's place in each round of 30.
    const QHash<int, QString> marked{
        {10, QStringLiteral("**half")},     {11, QStringLiteral("way** ")},
        {14, QStringLiteral("\n```sh\n")},  {15, QStringLiteral("ls -la\n")},
        {16, QStringLiteral("make all\n")}, {17, QStringLiteral("```\n\n")},
        {20, QStringLiteral("`co")},        {21, QStringLiteral("de` ")},
        {29, QStringLiteral("end.\n\n")},
    };
    const auto words = [&marked](int frame) {
        // Frames 10, 40, 70 and 100 all give "**half", and the frame after each closes the bold,
        // so every round has frames with an unfinished mark. Frames not in the table add a plain
        // word.
        return marked.value(frame % 30, QStringLiteral("word "));
    };
    for (int frame = 0; frame < 120; ++frame) {
        streamWords(words(frame));
        settle();
        QWidget* built = list().built(streamed);
        ASSERT_TRUE(built);
        // The first frame's widget becomes the reference that later frames must match.
        if (!answer)
            answer = built;
        ASSERT_EQ(built, answer) << frame;
        // The list measures the answer again as it grows, and stays at its end.
        ASSERT_GE(built->height(), height) << frame;
        height = built->height();
        ASSERT_EQ(bar().value(), bar().maximum()) << frame;
        // Painted change by change, the list is what drawing it anew gives.
        const QImage painted = QGuiApplication::primaryScreen()
                                   ->grabWindow(widget->winId())
                                   .toImage()
                                   .convertToFormat(QImage::Format_RGB32);
        // The other image is read from the window as already painted, while grab() renders
        // everything again, so an area left unrefreshed shows up as a difference. Both are
        // converted to one format because images in different formats needn't compare equal.
        const QImage anew = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(painted, anew) << frame;
    }
    // Ensures the answer really grew to many lines; the checks in the loop would also hold for one
    // that stayed short.
    EXPECT_GT(height, 10 * answer->fontMetrics().lineSpacing());
    // The "end" row must sit right below the answer's real height plus one gap. With the answer at
    // 1000, a height of 600 and a gap of 10, it would be at 1610.
    EXPECT_EQ(list().rowTop(list().rows().back().key),
              list().rowTop(streamed) + height + TranscriptList::spacing);
}

TEST_F(ConversationViewWidgetTest, ShiftTabWalksBackThroughThePostsInTheirOrderAndTheViewFollows)
{
    showHistory(conversation(200));
    show(chat());
    // Key presses and focus need an active window, so the test stops here if it can't get one.
    ASSERT_TRUE(Keys::activate(*widget));
    find(QStringLiteral("composer"))->setFocus();
    QStringList walked;
    // Stops after 60 different posts; the limit of 400 presses keeps a focus loop from running
    // forever.
    for (int press = 0; press < 400 && walked.size() < 60; ++press) {
        Keys::press(Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* focused = Keys::focused();
        const QString row = rowOf(focused);
        // Focus may pass through controls that belong to no row, such as those around the
        // composer; these don't count as steps.
        if (row.isEmpty())
            continue;
        ASSERT_TRUE(inSight(*focused)) << row.toStdString();
        // A post can take several presses to cross, so repeats of the same row in succession are
        // recorded once.
        if (walked.isEmpty() || walked.last() != row)
            walked.append(row);
    }
    QStringList expected;
    // Counts down from post 200, the newest, to post 141, which makes 60 entries.
    for (int post = 200; expected.size() < 60; --post)
        expected.append(
            (post % 2 ? QStringLiteral("post:user:") : QStringLiteral("post:assistant:")) +
            QString::number(post));
    EXPECT_EQ(walked, expected);

    // Forward again from the list itself: into the first post in sight, then down.
    list().setFocus(Qt::TabFocusReason);
    // The walk has left the view far below the first post, so entering there would mean Tab had
    // jumped to the top of the transcript.
    const QString first = list().rows().at(0).key;
    Keys::press(Qt::Key_Tab);
    const QString entered = rowOf(Keys::focused());
    ASSERT_FALSE(entered.isEmpty());
    EXPECT_TRUE(inSight(*Keys::focused()));
    EXPECT_NE(entered, first) << "Tab from the list goes to what is in sight";
}

TEST_F(ConversationViewWidgetTest, TheFocusedListAndTheFocusedPostAreMarked)
{
    showHistory(conversation(30));
    show(chat());
    ASSERT_TRUE(Keys::activate(*widget));
    const QColor highlight = list().palette().color(QPalette::Highlight);
    // Compares one pixel of the viewport with the highlight colour, allowing a total difference
    // below 60 over the three channels. Differences of 10, 20 and 15 add up to 45 and still match.
    const auto marked = [&](const QPoint& at) {
        const QColor drawn = list().viewport()->grab().toImage().pixelColor(at);
        return std::abs(drawn.red() - highlight.red()) +
                   std::abs(drawn.green() - highlight.green()) +
                   std::abs(drawn.blue() - highlight.blue()) <
               60;
    };
    const QPoint edge(0, list().viewport()->height() / 2);
    // Checked before the list has focus, so the later match can't come from a background that is
    // already close to the highlight.
    EXPECT_FALSE(marked(edge));

    find(QStringLiteral("composer"))->setFocus();
    ASSERT_TRUE(Keys::moveTo(list().objectName().toStdString(), true, 200));
    EXPECT_TRUE(marked(edge)) << "the list shows it has the focus";

    Keys::press(Qt::Key_Tab);
    QWidget* post = list().built(rowOf(Keys::focused()));
    ASSERT_TRUE(post);
    // Tab moves the mark from the list to the post, so the list's own edge must be plain again.
    EXPECT_FALSE(marked(edge));
    // Along the outline's left side, where it is in sight.
    const QRect row = post->geometry().intersected(list().viewport()->rect());
    // The outline is drawn in the gap outside the post, which is why the viewport is sampled and
    // not the post. With a left edge of 20 and spacing of 12, the sample is at x = 16. The height
    // comes from the visible part of the row, as the post may be partly scrolled away.
    const int side = post->geometry().left() - TranscriptList::spacing / 2 + 2;
    EXPECT_TRUE(marked(QPoint(side, row.center().y()))) << "the post shows it holds the focus";
    saveScreenshot(*widget, QStringLiteral("conversation-focused-post"));
}

TEST_F(ConversationViewWidgetTest, AFocusedPostStaysAsAnAnswerStreamsItOutOfSight)
{
    showHistory(conversation(40));
    show(chat());
    ASSERT_TRUE(Keys::activate(*widget));
    find(QStringLiteral("composer"))->setFocus();
    // The focus is tested before each press, so the loop stops at the first post it reaches.
    for (int press = 0; press < 20 && rowOf(Keys::focused()).isEmpty(); ++press)
        Keys::press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_FALSE(rowOf(Keys::focused()).isEmpty()) << "Shift+Tab from the composer reaches a post";
    // QPointer turns null if the widget is destroyed, which lets the check after streaming tell a
    // kept widget from a deleted one.
    const QPointer<QWidget> focused = Keys::focused();
    const QString row = rowOf(focused);

    startAnswer();
    for (int paragraph = 0; paragraph < 80; ++paragraph) {
        streamWords(QStringLiteral("A long paragraph of the answer, line after line.\n\n"));
        settle();
    }
    ASSERT_TRUE(focused);
    EXPECT_EQ(Keys::focused(), focused.data());
    EXPECT_FALSE(inSight(*focused));
    // The focused row is an exception to building only what is in view: destroying its widget
    // would lose the user's keyboard position.
    EXPECT_TRUE(list().built(row));
}

TEST_F(ConversationViewWidgetTest, FollowsNewContentOnlyWhileFollowing)
{
    showHistory(conversation(60));
    show(chat());
    // The transcript must be scrollable; otherwise value and maximum would both be 0 and the
    // checks below would prove nothing.
    ASSERT_GT(bar().maximum(), 0);
    EXPECT_EQ(bar().value(), bar().maximum());
    pushDelta(QStringLiteral("first live post"));
    settle();
    EXPECT_EQ(bar().value(), bar().maximum());

    widget->view().findInConversation();
    bar().setValue(bar().maximum() / 2);
    // Read back from the bar instead of reusing the computed half, so the comparison is with the
    // position it really took.
    const int kept = bar().value();
    pushDelta(QStringLiteral("second live post"));
    settle();
    EXPECT_EQ(bar().value(), kept);

    // Turning following on must itself go to the end, without waiting for another post.
    widget->view().setFollow(true);
    settle();
    EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(ConversationViewWidgetTest, FindCentresAndHighlightsTheNewestMatch)
{
    showHistory(conversation(200));
    show(chat());
    ConversationView& view = widget->view();
    view.findInConversation();
    auto* field = find<QLineEdit>(QStringLiteral("find-field"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("find-bar"))->isVisible());
    // The colon matters: "Answer 10" would also match "Answer 100" and others, and the count would
    // not be 1/1.
    typeInto(field, QStringLiteral("Answer 10:"));
    settle();
    ASSERT_EQ(view.matchID(), QStringLiteral("assistant:10"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("find-count"))->text(), QStringLiteral("1/1"));
    QWidget* row = list().built(QStringLiteral("post:assistant:10"));
    ASSERT_TRUE(row);
    const int middle = row->geometry().center().y();
    // Allows half the row's height plus 2 pixels, so the middle of the view must fall on the
    // matched row. A row 80 high may be off by up to 42.
    EXPECT_NEAR(middle, list().viewport()->height() / 2, row->height() / 2 + 2);

    find<QToolButton>(QStringLiteral("find-close"))->click();
    EXPECT_FALSE(find<QWidget>(QStringLiteral("find-bar"))->isVisible());
    // The field is still read after closing, so the find bar is hidden rather than destroyed, and
    // its text is cleared.
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(ConversationViewWidgetTest, FindShowsTheStartOfAMatchTallerThanTheView)
{
    QJsonArray messages = conversation(40);
    QStringList paragraphs;
    for (int i = 0; i < 60; ++i)
        paragraphs.append(QStringLiteral("Line %1 of the long report.").arg(i));
    // Goes in after the first 20 messages, with posts on both sides. Number 1000 keeps its key
    // apart from those of posts 1 to 40.
    messages.insert(20, entry(QStringLiteral("assistant"),
                              QStringLiteral("Long report:\n\n") + paragraphs.join(u"\n\n"), 1000));
    showHistory(messages);
    show(chat(), {900, 500});
    widget->view().findInConversation();
    typeInto(find<QLineEdit>(QStringLiteral("find-field")), QStringLiteral("Long report:"));
    settle();
    QWidget* row = list().built(QStringLiteral("post:assistant:1000"));
    ASSERT_TRUE(row);
    // The case only applies if the post can't fit in the view.
    ASSERT_GT(row->height(), list().viewport()->height());
    // Centring would hide the start: a post 1500 high in a view of 400 would have its top at -550.
    // The top must instead lie within the upper quarter of the view.
    EXPECT_GE(row->geometry().top(), 0);
    EXPECT_LT(row->geometry().top(), list().viewport()->height() / 4);
}

TEST_F(ConversationViewWidgetTest, EmptyLoadingRunningAndErrorEntries)
{
    QJsonObject failing = chat();
    failing.insert(QStringLiteral("status"), QStringLiteral("running"));
    failing.insert(QStringLiteral("lastError"), QStringLiteral("The model is unavailable."));
    // No history has been set, so the "empty" row has to appear together with the running and
    // error entries.
    show(failing);
    ASSERT_TRUE(list().built(QStringLiteral("empty")));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("running-text")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("running-text"))->text(),
              QStringLiteral("Working\u2026"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("last-error"))->text(),
              QStringLiteral("The model is unavailable."));
    EXPECT_TRUE(drawnInRed(*find<QLabel>(QStringLiteral("last-error"))));

    PartWrites::setHistoryLoading(*workspace, true);
    // The history is still empty, but while it loads the "loading" row must take the place of
    // "empty".
    showHistory({}, QJsonObject{{QStringLiteral("running"), true},
                                {QStringLiteral("phase"), QStringLiteral("Using a tool")}});
    settle();
    EXPECT_FALSE(list().built(QStringLiteral("empty")));
    EXPECT_TRUE(list().built(QStringLiteral("loading")));
    // The run's phase replaces the general "Working" text and is shown with each word capitalised.
    EXPECT_EQ(find<QLabel>(QStringLiteral("running-text"))->text(), QStringLiteral("Using A Tool"));
}

TEST_F(ConversationViewWidgetTest, LowerAreaSwitchesBetweenQuestionComposerAndNotice)
{
    show(chat());
    auto* lower = widget->composer()->parentWidget();
    // The cast gives null if the composer's parent is not a stack, and the assertion then ends the
    // test before the pointer is used.
    auto* stack = qobject_cast<QStackedWidget*>(lower);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->currentWidget(), widget->composer());

    showHistory({}, runWithQuestion(QStringLiteral("q1")));
    // Comparing the class name avoids needing that widget's header here.
    EXPECT_EQ(stack->currentWidget()->metaObject()->className(), QByteArray("QuestionViewWidget"));

    // Takes the question away first, so that the notice that follows comes from the session's task
    // id.
    showHistory({});
    QJsonObject managed = chat();
    managed.insert(QStringLiteral("agentTaskId"), QStringLiteral("t1"));
    relist(managed);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("read-only-notice"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("read-only-reason"))->text(),
              QStringLiteral("This conversation is managed by its task."));
}

TEST_F(ConversationViewWidgetTest, SendFollowsTheDraftAndItsShortcutHonoursDisabling)
{
    show(chat());
    PartWrites::setConnected(*workspace, true);
    auto* send = find<QToolButton>(QStringLiteral("send-message"));
    auto* field = find<QPlainTextEdit>(QStringLiteral("composer"));
    ASSERT_TRUE(send && field);
    EXPECT_FALSE(send->isEnabled());
    // Spaces alone don't make a draft that can be sent.
    typeInto(field, QStringLiteral("  "));
    EXPECT_FALSE(send->isEnabled());
    // The shortcut has to obey the same condition as the button, so nothing may enter the delivery
    // queue.
    pressControlReturn(field);
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
    typeInto(field, QStringLiteral("hi"));
    // The draft is stored under the conversation's id as soon as keys arrive, and the leading
    // spaces are kept as typed.
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("c1")).text,
              QStringLiteral("  hi"));
    EXPECT_TRUE(send->isEnabled());
    // The text is still there, so losing the connection is enough to disable sending.
    PartWrites::setConnected(*workspace, false);
    EXPECT_FALSE(send->isEnabled());
}

TEST_F(ConversationViewWidgetTest, TheComposerIsOneLineHighUntilItHasMoreAndStopsAtSix)
{
    show(chat());
    auto* field = find<QPlainTextEdit>(QStringLiteral("composer"));
    ASSERT_TRUE(field);
    const int empty = field->height();
    typeInto(field, QStringLiteral("x"));
    EXPECT_EQ(field->height(), empty);
    field->setPlainText(QStringLiteral("1\n2\n3"));
    const int threeLines = field->height();
    EXPECT_GT(threeLines, empty);
    field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    // Three lines are two more than one, so half the difference is one line's height and five of
    // those give six lines. If a line is 17 high, 34 * 5 / 2 = 85 is added, even though the text
    // has eight lines.
    EXPECT_EQ(field->height() - empty, (threeLines - empty) * 5 / 2);
}

TEST_F(ConversationViewWidgetTest, AnAttachmentTakesTheControllerRevisionTheChatHasNow)
{
    listDriveable();
    QJsonObject session = vodaChat();
    setExecution(session, QStringLiteral("controller"), me());
    PartWrites::setConnected(*workspace, true);
    show(session);
    // Control changed after the screen opened, as after "Take control".
    setExecution(session, QStringLiteral("controllerRevision"), 4);
    relist(session);

    // The folder is deleted when the test ends, so the attaching task is awaited below while the
    // picture still exists.
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("cat.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before saving.
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(photo));
    auto* attachments = find<AttachmentButtonWidget>(QStringLiteral("add-attachment"));
    ASSERT_TRUE(attachments);
    awaitTask(attachments->button().attachPhoto(photo));
    settle();

    const PromptDraft draft = workspace->drafts().entries().value(QStringLiteral("c1"));
    ASSERT_EQ(draft.files.size(), 1);
    // The draft must carry revision 4 from the relisted session, not the one the screen was opened
    // with.
    EXPECT_EQ(draft.revision, 4);
    EXPECT_FALSE(widget->view().stale());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("keep-draft"))->isVisible());
    // Nothing was typed, so a file on its own is enough to send.
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("send-message"))->isEnabled());
}

TEST_F(ConversationViewWidgetTest, ConnectionAndStatusLines)
{
    show(chat());
    auto* connection = find<QWidget>(QStringLiteral("connection-state"));
    // The same widget is checked in both states; isVisible() is only true when its parents are
    // shown too, hence show() first.
    PartWrites::setConnected(*workspace, false);
    EXPECT_TRUE(connection->isVisible());
    PartWrites::setConnected(*workspace, true);
    EXPECT_FALSE(connection->isVisible());
    PartWrites::setStatus(*workspace, QStringLiteral("Stop request \u00b7 requested"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("chat-status"))->text(),
              QStringLiteral("Stop request \u00b7 requested"));
}

TEST_F(ConversationViewWidgetTest, ScreenshotOfAConversationWithAQuestion)
{
    QJsonArray messages = conversation(6);
    // The question is set before the screen is shown. The test makes no checks of its own and just
    // saves a picture to look at.
    showHistory(messages, runWithQuestion(QStringLiteral("q1")));
    PartWrites::setConnected(*workspace, true);
    show(chat(), {900, 720});
    saveScreenshot(*widget, QStringLiteral("conversation-question"));
}

TEST_F(ConversationViewWidgetTest, ScreenshotOfAVodaSessionWithTheComposer)
{
    listDriveable();
    QJsonObject session = vodaChat();
    setExecution(session, QStringLiteral("controller"), me());
    setExecution(session, QStringLiteral("queue"), QJsonObject{{QStringLiteral("ahead"), 1}});
    showHistory(conversation(6));
    PartWrites::setConnected(*workspace, true);
    // The draft is stored before the screen is built, so the composer has to pick up its text and
    // file on opening rather than from typing.
    workspace->drafts().change(QStringLiteral("c1"), [](PromptDraft& draft) {
        draft.text = QStringLiteral("Now add a test for the deploy script.");
        draft.revision = 3;
        draft.files.append(DraftFile(QStringLiteral("deploy.sh"), QByteArray("#!/bin/sh"), false));
    });
    show(session, {900, 720});
    saveScreenshot(*widget, QStringLiteral("conversation-composer"));
}

} // namespace
