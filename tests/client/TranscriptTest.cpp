/*
 * Feeds history pages and live run frames to a Transcript and checks the posts, activity,
 * questions and run state that come out. page() fills the history, frame() changes the live part,
 * and posts() shows both merged, with a live entry covering a history entry of the same id. Ids
 * are mostly built from role and timestamp or from a tool call id, and much of the replacing and
 * deduplicating checked here rests on them. Frames and pages are written as JSON text; play()
 * feeds a whole array, while some tests step frame by frame to look at the state in between.
 */
#include "client/conversation/Transcript.h"
#include "client/text/TextRules.h"
#include "tests/client/JsonFixture.h"

#include <QJsonObject>
#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

using testing::ElementsAre;

// A run as the live feed delivered it: the snapshot on subscribing, then streamed events.
const char* recordedRun = R"([
  {"type": "run.snapshot", "chatId": "c", "run": {"running": true, "phase": "Starting", "pendingUi": []},
   "events": [
     {"type": "message_start", "message": {"role": "user", "timestamp": 3000, "content": "Fix the bug"}},
     {"type": "message_end", "message": {"role": "user", "timestamp": 3000, "content": "Fix the bug"}}
   ]},
  {"type": "pi", "event": {"type": "message_start", "message": {"role": "assistant", "timestamp": 4000, "content": []}}},
  {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "contentIndex": 1, "delta": "world"}}},
  {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "contentIndex": 0, "delta": "Hel"}}},
  {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "contentIndex": 0, "delta": "lo"}}},
  {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "thinking_start"}}},
  {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "toolcall_start", "toolName": "bash"}}},
  {"type": "pi", "event": {"type": "message_end", "message": {"role": "assistant", "stopReason": "toolUse",
     "content": [{"type": "text", "text": "Hello world"}, {"type": "toolCall", "id": "c1", "name": "bash"}]}}},
  {"type": "pi", "event": {"type": "tool_execution_start", "toolCallId": "c1", "toolName": "bash",
     "partialResult": {"content": [{"type": "text", "text": "starting"}]}}},
  {"type": "pi", "event": {"type": "tool_execution_update", "toolCallId": "c1",
     "partialResult": {"content": [{"type": "text", "text": "half"}]}}},
  {"type": "pi", "event": {"type": "tool_execution_end", "toolCallId": "c1", "isError": false,
     "result": {"role": "assistant", "toolName": "other", "content": [{"type": "text", "text": "done"}]}}},
  {"type": "ui.request", "request": {"id": "q1", "title": "Proceed?"}},
  {"type": "ui.request", "request": {"id": "q2", "title": "Which file?"}},
  {"type": "ui.request", "request": {"id": "q1", "title": "Proceed now?"}},
  {"type": "ui.resolved", "id": "q2"},
  {"type": "unknown.frame"},
  {"type": "run.state", "run": {"running": false, "phase": "Done"}}
])";

// Five messages that give two posts: the system message and the one without a role are left out,
// and e3 shares role and timestamp with e2, so both would be "assistant:2000" and the earlier one
// stays.
const char* newestPage = R"({
  "older": true,
  "messages": [
    {"entryId": "e0", "message": {"role": "system", "content": "rules"}},
    {"entryId": "e1", "message": {"role": "user", "timestamp": 1000, "content": "Hi"}},
    {"entryId": "e2", "message": {"role": "assistant", "timestamp": 2000, "content": [{"type": "text", "text": "Hello"}]}},
    {"entryId": "e3", "message": {"role": "assistant", "timestamp": 2000, "content": "duplicate"}},
    {"entryId": "e4", "message": {"content": "no role"}}
  ],
  "run": {"running": false}
})";

// The fields of a Post that the tests compare as a whole. GoogleTest finds PrintTo() by
// argument-dependent lookup and uses it to print a readable post when a comparison fails.
struct Shown
{
    QString id;
    QString role;
    QString text;
    QString tool;

    friend bool operator==(const Shown&, const Shown&) = default;
    friend void PrintTo(const Shown& post, std::ostream* out)
    {
        *out << post.id.toStdString() << " [" << post.role.toStdString() << "] "
             << post.text.toStdString() << " {" << post.tool.toStdString() << "}";
    }
};

// Reads posts(), so the result covers history and live entries in display order.
QList<Shown> shown(const Transcript& transcript)
{
    QList<Shown> result;
    for (const Post& post : transcript.posts())
        result.append({post.id(), post.role, post.text, post.tool});
    return result;
}

// Keeps the order of questions(), which several tests rely on to see that a repeated question
// moves to the end.
QStringList questionTitles(const Transcript& transcript)
{
    QStringList titles;
    for (const Record& question : transcript.questions())
        titles.append(question.text(QStringLiteral("title")));
    return titles;
}

// The text must be a JSON array, even for a single frame. State builds up in the transcript passed
// in, so successive calls continue the same run.
void play(Transcript& transcript, const char* frames)
{
    for (const QJsonValue& frame : jsonArray(frames))
        transcript.frame(Record(frame.toObject()));
}

TEST(Transcript, BuildsPostsFromAHistoryPageAndARecordedRun)
{
    Transcript transcript;
    // The second argument says whether this is an older page to put in front, and the third
    // whether the run state it carries may be taken over.
    transcript.page(jsonRecord(newestPage), false, true);
    // The cursor for older pages is the entry id of the page's first message, even though that
    // system message shows no post.
    EXPECT_EQ(transcript.before(), QStringLiteral("e0"));
    EXPECT_THAT(
        shown(transcript),
        ElementsAre(
            Shown{QStringLiteral("user:1000"), QStringLiteral("user"), QStringLiteral("Hi"), {}},
            Shown{QStringLiteral("assistant:2000"),
                  QStringLiteral("assistant"),
                  QStringLiteral("Hello"),
                  {}}));

    const QJsonArray frames = jsonArray(recordedRun);
    QString streamingId;
    // Goes by index because the cases below are positions in recordedRun. Inserting or removing a
    // frame there shifts every later case.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        transcript.frame(Record(frames.at(i).toObject()));
        const QList<Post> posts = transcript.posts();
        switch (i) {
        case 0:
            EXPECT_TRUE(transcript.running());
            EXPECT_EQ(transcript.activity(), QStringLiteral("Starting"));
            // Two posts come from history and one from the snapshot, whose start and end events
            // describe the same user message.
            EXPECT_EQ(posts.size(), 3);
            break;
        case 1:
            // Kept to show at frame 7 that the finished message goes under another id.
            streamingId = posts.back().id();
            EXPECT_EQ(streamingId, QStringLiteral("assistant:4000"));
            EXPECT_EQ(posts.back().text, QString());
            break;
        case 2:
            // Part 1 arrives before part 0. The missing part adds no empty line in front.
            EXPECT_EQ(posts.back().text, QStringLiteral("world"));
            break;
        case 4:
            // "Hel" and "lo" both carry index 0 and join into "Hello". Parts are ordered by index
            // and not by arrival, with a line break between them, so "Hello" precedes "world".
            EXPECT_EQ(posts.back().text, QStringLiteral("Hello\nworld"));
            break;
        case 5:
            EXPECT_EQ(transcript.activity(), QStringLiteral("Thinking"));
            break;
        case 6:
            // The start of a tool call names the tool as the activity but adds nothing to the
            // streamed text.
            EXPECT_EQ(transcript.activity(), QStringLiteral("bash"));
            EXPECT_EQ(posts.back().text, QStringLiteral("Hello\nworld"));
            break;
        case 7:
            // The final message has no timestamp, yet it replaces the streamed entry in place.
            EXPECT_EQ(posts.size(), 4);
            // Without a timestamp the id cannot be derived from one, so the entry gets a new id;
            // the check on its UUID part follows after the loop.
            EXPECT_NE(posts.back().id(), streamingId);
            // The final content replaces the streamed parts, hence "Hello world" on one line, and
            // the tool call adds a line of its own.
            EXPECT_EQ(posts.back().text, QStringLiteral("Hello world\n\u203A bash"));
            break;
        // The update in frame 9 carries only the call id, so the tool name must be remembered from
        // the start in frame 8.
        case 8:
        case 9:
            EXPECT_EQ(transcript.activity(), QStringLiteral("bash"));
            EXPECT_EQ(posts.back().id(), QStringLiteral("tool:c1"));
            EXPECT_EQ(posts.back().tool, QStringLiteral("bash"));
            break;
        case 10:
            EXPECT_EQ(transcript.activity(), QStringLiteral("Working"));
            break;
        case 13:
            // Asking q1 again replaces the earlier question and puts the new one last, so q2 now
            // comes first.
            EXPECT_EQ(questionTitles(transcript),
                      QStringList({QStringLiteral("Which file?"), QStringLiteral("Proceed now?")}));
            break;
        case 14:
            EXPECT_EQ(questionTitles(transcript), QStringList{QStringLiteral("Proceed now?")});
            break;
        // The remaining frames have no check of their own here. Among them is the unknown type,
        // which must leave the final state checked below undisturbed.
        default:
            break;
        }
    }

    // The last frame's phase is "Done", yet a run that is not running shows no activity.
    EXPECT_FALSE(transcript.running());
    EXPECT_EQ(transcript.activity(), QString());
    // The run's own state carries the questions still pending: none once it ended.
    EXPECT_TRUE(transcript.questions().isEmpty());
    const QList<Shown> posts = shown(transcript);
    // Stops the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(posts.size(), 5);
    EXPECT_EQ(posts.at(2), (Shown{QStringLiteral("user:3000"),
                                  QStringLiteral("user"),
                                  QStringLiteral("Fix the bug"),
                                  {}}));
    EXPECT_EQ(posts.at(3).role, QStringLiteral("assistant"));
    // section() with start 1 takes what follows the first colon, which is the generated part of
    // the id.
    EXPECT_TRUE(TextRules::isUuid(posts.at(3).id.section(QLatin1Char(':'), 1)));
    // The result record claims the role "assistant" and the tool "other". The post still is a tool
    // result of bash, the name given when the call started.
    EXPECT_EQ(posts.at(4), (Shown{QStringLiteral("tool:c1"), QStringLiteral("toolResult"),
                                  QStringLiteral("done"), QStringLiteral("bash")}));
    EXPECT_FALSE(transcript.posts().at(4).failed);

    // A finished run's entries stay until the next newest page replaces them with history.
    transcript.page(jsonRecord(newestPage), false, true);
    // The page reports a run that is not running and its state is accepted, so the live entries go
    // and the five posts shrink to the page's two.
    EXPECT_TRUE(transcript.live().isEmpty());
    EXPECT_EQ(transcript.posts().size(), 2);
}

TEST(Transcript, UpdatesBeforeAnyStartChangeNoEntry)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "user", "timestamp": 1, "content": "q"}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "delta": "lost"}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "toolcall_start"}}}
    ])");
    // The generic wording stands in for the missing tool name. The delta "lost" must not reach the
    // user's post, as no assistant message has started.
    EXPECT_EQ(transcript.activity(), QStringLiteral("Using a tool"));
    EXPECT_THAT(shown(transcript),
                ElementsAre(Shown{
                    QStringLiteral("user:1"), QStringLiteral("user"), QStringLiteral("q"), {}}));

    // The parts gathered so far belong to no entry; a new stream starts from nothing.
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "assistant", "timestamp": 2}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "contentIndex": 0, "delta": "new"}}}
    ])");
    // Would read "lostnew" if the parts were not cleared when a message starts.
    EXPECT_EQ(transcript.posts().back().text, QStringLiteral("new"));
}

// A text_end with content sets its part, and one without content keeps what was streamed.
TEST(Transcript, TextEndSetsOrKeepsAPart)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "assistant", "timestamp": 2}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "contentIndex": 0, "delta": "streamed"}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_end", "contentIndex": 0}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_end", "contentIndex": 2, "content": "final"}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "contentIndex": true, "delta": "!"}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "toolcall_delta", "contentIndex": 0, "delta": "ignored"}}}
    ])");
    // Part 0 is "streamed" and its text_end has no content, so it stays. Part 2 is set to "final".
    // The index true is not a number and falls back to part 0, giving "streamed!". The tool call
    // delta is ignored, although it names part 0 too. The unused index 1 leaves no blank line.
    EXPECT_EQ(transcript.posts().back().text, QStringLiteral("streamed!\nfinal"));
}

TEST(Transcript, SecondStreamLeavesTheFirstWithItsLastText)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "assistant", "timestamp": 1}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "delta": "first"}}},
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "assistant", "timestamp": 2}}},
      {"type": "pi", "event": {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "delta": "second"}}},
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "system", "timestamp": 3}}}
    ])");
    const QList<Shown> posts = shown(transcript);
    // Neither message was ended, and the system message that starts last adds no post.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts.at(0).text, QStringLiteral("first"));
    // Deltas follow the newest assistant message, so "second" must not be appended to "first".
    EXPECT_EQ(posts.at(1).text, QStringLiteral("second"));
}

TEST(Transcript, SameUserMessageStartedAndEndedIsOneEntry)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "user", "timestamp": 9, "content": "draft"}}},
      {"type": "pi", "event": {"type": "message_end", "message": {"role": "user", "timestamp": 9, "content": "sent"}}},
      {"type": "pi", "event": {"type": "message_end", "message": {"role": "", "timestamp": 10, "content": "nobody"}}}
    ])");
    // Start and end share the id "user:9", so the end overwrites "draft". An empty role is treated
    // like a missing one and adds nothing.
    EXPECT_THAT(shown(transcript),
                ElementsAre(Shown{
                    QStringLiteral("user:9"), QStringLiteral("user"), QStringLiteral("sent"), {}}));
}

// A call id is what ties a tool's start, update and end to one post. Without it the end cannot
// find the post of the start and becomes a second one.
TEST(Transcript, ToolEventsWithoutCallIdEachAddAnEntry)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "tool_execution_start", "toolName": "grep"}},
      {"type": "pi", "event": {"type": "tool_execution_end", "isError": true, "result": {"content": "no match"}}}
    ])");
    const QList<Post> posts = transcript.posts();
    ASSERT_EQ(posts.size(), 2);
    // Each post still needs an id of its own, or one would cover the other in posts().
    EXPECT_NE(posts.at(0).id(), posts.at(1).id());
    // The end event names no tool; the name comes from the start before it, although the two are
    // separate posts.
    EXPECT_EQ(posts.at(1).tool, QStringLiteral("grep"));
    EXPECT_TRUE(posts.at(1).failed);
    EXPECT_EQ(posts.at(1).text, QStringLiteral("no match"));

    Transcript unnamed;
    play(unnamed,
         R"([{"type": "pi", "event": {"type": "tool_execution_start", "toolCallId": "x"}}])");
    // With no name to be found, both the post and the activity fall back to "Tool".
    EXPECT_EQ(unnamed.posts().at(0).tool, QStringLiteral("Tool"));
    EXPECT_EQ(unnamed.activity(), QStringLiteral("Tool"));
}

// The two frames before the snapshot leave a running call and an open assistant message behind,
// and neither may survive it.
TEST(Transcript, SnapshotRebuildsTheLivePartFromScratch)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "tool_execution_start", "toolCallId": "c1", "toolName": "bash"}},
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "assistant", "timestamp": 5}}},
      {"type": "run.snapshot", "run": {"running": true, "pendingUi": [{"id": "q", "title": "Pending"}]},
       "events": [{"type": "tool_execution_end", "toolCallId": "c1", "result": {"content": "out"}},
                  {"type": "message_update", "assistantMessageEvent": {"type": "text_delta", "delta": "orphan"}}]}
    ])");
    EXPECT_TRUE(transcript.running());
    EXPECT_EQ(transcript.activity(), QStringLiteral("Working"));
    // The pending questions come from the run record inside the snapshot, not from ui.request
    // frames.
    EXPECT_EQ(questionTitles(transcript), QStringList{QStringLiteral("Pending")});
    // The name of the call was forgotten with the old live part.
    EXPECT_THAT(shown(transcript),
                ElementsAre(Shown{QStringLiteral("tool:c1"), QStringLiteral("toolResult"),
                                  QStringLiteral("out"), QStringLiteral("Tool")}));
}

TEST(Transcript, QuestionsWithoutIdMatchEachOther)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "ui.request", "request": {"title": "A"}},
      {"type": "ui.request", "request": {"id": "k", "title": "B"}},
      {"type": "ui.request", "request": {"id": "", "title": "C"}},
      {"type": "ui.resolved", "id": "missing"}
    ])");
    // A missing id and an empty one are the same, so C replaces A and lands after B. Resolving an
    // id that no question has removes nothing.
    EXPECT_EQ(questionTitles(transcript), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    play(transcript, R"([{"type": "ui.resolved"}])");
    // A resolution without an id takes away the question without one, which is C, and leaves B.
    EXPECT_EQ(questionTitles(transcript), QStringList{QStringLiteral("B")});
}

TEST(Transcript, NewestPageEmptiesLiveStateOnlyWhenAcceptedAndNotRunning)
{
    // Starting point for each row: a running run with one live entry.
    const char* run = R"([
      {"type": "run.state", "run": {"running": true}},
      {"type": "pi", "event": {"type": "message_start", "message": {"role": "user", "timestamp": 1, "content": "live"}}}
    ])";
    // The last two fields are the expected number of live entries and the expected running flag
    // after the page.
    struct Case
    {
        const char* page;
        bool acceptState;
        qsizetype live;
        bool running;
    };
    // Live entries go only when the page's state is accepted and says that the run is not running.
    // A page without a run record counts as not running, as the third row shows. In the last row
    // the state is refused, so the entry and the running flag both stay.
    const Case cases[] = {
        {R"({"messages": [], "run": {"running": true, "phase": "Tools"}})", true, 1, true},
        {R"({"messages": [], "run": {"running": false}})", true, 0, false},
        {R"({"messages": []})", true, 0, false},
        {R"({"messages": [], "run": {"running": false}})", false, 1, true},
    };
    for (const Case& row : cases) {
        // Built anew for each row, as a page changes the run state that the next row would start
        // from.
        Transcript transcript;
        play(transcript, run);
        transcript.page(jsonRecord(row.page), false, row.acceptState);
        EXPECT_EQ(transcript.live().size(), row.live) << row.page;
        EXPECT_EQ(transcript.running(), row.running) << row.page;
    }

    Transcript transcript;
    play(transcript, run);
    transcript.page(jsonRecord(R"({"messages": [], "run": {"running": true, "phase": "Tools"}})"),
                    false, true);
    // An accepted page also brings the phase of a run that is still going.
    EXPECT_EQ(transcript.activity(), QStringLiteral("Tools"));
}

TEST(Transcript, OlderPagesPrependWithoutDuplicates)
{
    Transcript transcript;
    transcript.page(jsonRecord(R"({"older": true, "messages": [
      {"entryId": "e3", "message": {"role": "user", "timestamp": 3, "content": "three"}},
      {"entryId": "e4", "message": {"role": "user", "timestamp": 4, "content": "four"}}]})"),
                    false, true);
    // With older set to true, the next page is to end before the first entry of this one.
    EXPECT_EQ(transcript.before(), QStringLiteral("e3"));

    // Overlaps the loaded page at e3 and repeats that message's id in e3b. The text "yes" for
    // older is not a boolean.
    transcript.page(jsonRecord(R"({"older": "yes", "messages": [
      {"entryId": "e1", "message": {"role": "user", "timestamp": 1, "content": "one"}},
      {"entryId": "e3", "message": {"role": "user", "timestamp": 3, "content": "three again"}},
      {"entryId": "e3b", "message": {"role": "user", "timestamp": 3, "content": "repeat"}}]})"),
                    true, true);
    // Only a real true keeps the cursor, so "yes" means that nothing older is left.
    EXPECT_FALSE(transcript.before());
    QStringList texts;
    for (const Post& post : transcript.history())
        texts.append(post.text);
    // The older page's copy of message 3 takes the place of the loaded one, and within the page
    // the earlier of two equal ids wins. "three again" therefore appears once, while "three" and
    // "repeat" are gone.
    EXPECT_EQ(texts, QStringList({QStringLiteral("one"), QStringLiteral("three again"),
                                  QStringLiteral("four")}));

    transcript.page(jsonRecord(R"({"older": true, "messages": []})"), true, true);
    // An empty page has no entry to serve as cursor, whatever older says, and it leaves the
    // history as it was.
    EXPECT_FALSE(transcript.before());
    EXPECT_EQ(transcript.history().size(), 3);
}

TEST(Transcript, LiveEntryCoversHistoryEntryOfTheSameId)
{
    Transcript transcript;
    transcript.page(jsonRecord(R"({"messages": [
      {"entryId": "e1", "message": {"role": "user", "timestamp": 1, "content": "old"}},
      {"entryId": "e2", "message": {"role": "assistant", "timestamp": 2, "content": "answer"}}]})"),
                    false, true);
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_end", "message": {"role": "user", "timestamp": 1, "content": "live copy"}}}
    ])");
    QStringList texts;
    for (const Post& post : transcript.posts())
        texts.append(post.text);
    // The live copy hides the history entry "user:1" and is shown at its live position, after all
    // history, so "answer" moves ahead of it.
    EXPECT_EQ(texts, QStringList({QStringLiteral("answer"), QStringLiteral("live copy")}));
}

TEST(Transcript, FailedVisualBlocksSettleOnceAnotherBlockWorks)
{
    // One message calls show_ui twice. The toggle block is usable and its call succeeds; the chart
    // block has nothing to draw and its call ends in an error.
    const char* visuals = R"([
      {"type": "pi", "event": {"type": "message_end", "message": {"role": "assistant", "timestamp": 1, "content": [
        {"type": "toolCall", "id": "ok1", "name": "show_ui", "arguments": {"blocks": [{"kind": "toggle"}]}},
        {"type": "toolCall", "id": "bad", "name": "show_ui", "arguments": {"blocks": [{"kind": "chart"}]}}]}}},
      {"type": "pi", "event": {"type": "tool_execution_end", "toolCallId": "ok1", "toolName": "show_ui", "result": {"content": "shown"}}},
      {"type": "pi", "event": {"type": "tool_execution_end", "toolCallId": "bad", "toolName": "show_ui", "isError": true, "result": {"content": "could not draw"}}}
    ])";
    Transcript transcript;
    play(transcript, visuals);
    QList<Post> posts = transcript.posts();
    // The assistant post and two tool results. The failure still shows, because no working block
    // has followed it yet.
    ASSERT_EQ(posts.size(), 3);
    // Only the usable block counts as a visual of the post; the chart's call is left out.
    EXPECT_EQ(posts.at(0).visualCalls, QStringList{QStringLiteral("ok1")});
    EXPECT_EQ(posts.at(0).visuals.size(), 1);
    EXPECT_EQ(posts.at(2).id(), QStringLiteral("tool:bad"));

    // A user turn in between keeps the failure visible.
    Transcript interrupted = transcript;
    // No tool result for ok2 follows, so the usable block in the message itself is enough to
    // settle an earlier failure.
    const char* later = R"([
      {"type": "pi", "event": {"type": "message_end", "message": {"role": "assistant", "timestamp": 3, "content": [
        {"type": "toolCall", "id": "ok2", "name": "show_ui", "arguments": {"blocks": [{"kind": "toggle"}]}}]}}}
    ])";
    play(
        interrupted,
        R"([{"type": "pi", "event": {"type": "message_end", "message": {"role": "user", "timestamp": 2, "content": "hm"}}}])");
    play(interrupted, later);
    // The three posts from before plus the user's message and the new assistant message;
    // "tool:bad" is still among them.
    EXPECT_EQ(interrupted.posts().size(), 5);

    play(transcript, later);
    posts = transcript.posts();
    QStringList ids;
    for (const Post& post : posts)
        ids.append(post.id());
    // Without a user message in between, the working block removes "tool:bad" and leaves the
    // successful result alone.
    EXPECT_EQ(ids, QStringList({QStringLiteral("assistant:1"), QStringLiteral("tool:ok1"),
                                QStringLiteral("assistant:3")}));
}

// A history page alone settles failed visual blocks as live frames do.
TEST(Transcript, FailedVisualBlocksInHistorySettleAsLiveOnesDo)
{
    // These strings are fragments, not complete JSON. This one holds three messages separated by
    // commas, and becomes valid once it is joined into an array below.
    const QString turn =
        uR"({"entryId": "e1", "message": {"role": "assistant", "timestamp": 1, "content": [
          {"type": "toolCall", "id": "ok1", "name": "show_ui", "arguments": {"blocks": [{"kind": "toggle"}]}},
          {"type": "toolCall", "id": "bad", "name": "show_ui", "arguments": {"blocks": [{"kind": "chart"}]}}]}},
        {"entryId": "e2", "message": {"role": "toolResult", "toolCallId": "ok1", "toolName": "show_ui", "content": "shown"}},
        {"entryId": "e3", "message": {"role": "toolResult", "toolCallId": "bad", "toolName": "show_ui", "isError": true, "content": "could not draw"}})"_s;
    const QString working =
        uR"({"entryId": "e5", "message": {"role": "assistant", "timestamp": 3, "content": [
          {"type": "toolCall", "id": "ok2", "name": "show_ui", "arguments": {"blocks": [{"kind": "toggle"}]}}]}})"_s;
    const QString question =
        uR"({"entryId": "e4", "message": {"role": "user", "timestamp": 2, "content": "hm"}})"_s;
    // Lists the message fragments in page order and the post ids expected from them, so that each
    // case differs only in what follows the failure.
    struct Case
    {
        const char* name;
        QStringList messages;
        QStringList ids;
    };
    const Case cases[] = {
        {"a working block settles the failure before it",
         {turn, working},
         {u"assistant:1"_s, u"tool:ok1"_s, u"assistant:3"_s}},
        {"a person's turn in between keeps it",
         {turn, question, working},
         {u"assistant:1"_s, u"tool:ok1"_s, u"tool:bad"_s, u"user:2"_s, u"assistant:3"_s}},
        {"without a later block it stays",
         {turn},
         {u"assistant:1"_s, u"tool:ok1"_s, u"tool:bad"_s}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Transcript transcript;
        // Wraps the joined fragments in a page object. It has neither a run nor an older field, as
        // only the messages matter here.
        const QByteArray page =
            (u"{\"messages\": ["_s + test.messages.join(u", "_s) + u"]}"_s).toUtf8();
        transcript.page(jsonRecord(page.constData()), false, true);
        QStringList ids;
        for (const Post& post : transcript.posts())
            ids.append(post.id());
        // Comparing ids in order shows both which results were removed and that the others kept
        // their places.
        EXPECT_EQ(ids, test.ids);
        // The failed block is dropped from the post that called it either way.
        EXPECT_EQ(transcript.posts().at(0).visualCalls, QStringList{u"ok1"_s});
    }
}

// A screen redraws only the posts from changedFrom() on, so every post before it must be what
// the screen saw, whatever frame came in between.
TEST(Transcript, PostsBeforeChangedFromAreThoseTheScreenSaw)
{
    Transcript transcript;
    transcript.page(jsonRecord(newestPage), false, true);
    // The version and the drawn posts stand for what a screen remembers. They must be taken
    // together, since changedFrom() is relative to that version.
    Transcript::Version seen = transcript.version();
    QList<Shown> drawn = shown(transcript);
    // Holds an impossible index until a text delta has been checked.
    qsizetype streamedFrom = -1;
    for (const QJsonValue& frame : jsonArray(recordedRun)) {
        transcript.frame(Record(frame.toObject()));
        const qsizetype from = transcript.changedFrom(seen);
        const QList<Shown> now = shown(transcript);
        // The index may equal the size, which means that no present post needs redrawing. Stops
        // here on a larger one.
        ASSERT_LE(from, now.size());
        // Comparing the same number of posts from both lists also catches a prefix that reaches
        // past what was drawn.
        EXPECT_EQ(now.mid(0, from), drawn.mid(0, from))
            << frame.toObject().value(QStringLiteral("type")).toString().toStdString();
        const QJsonObject event = frame.toObject().value(QStringLiteral("event")).toObject();
        // Picks out text deltas alone, because other updates may carry no text for the streamed
        // post.
        if (event.value(QStringLiteral("type")) == QLatin1String("message_update") &&
            event.value(QStringLiteral("assistantMessageEvent"))
                    .toObject()
                    .value(QStringLiteral("type")) == QLatin1String("text_delta")) {
            // Streamed text leaves every post before the streamed one alone.
            EXPECT_EQ(from, now.size() - 1);
            streamedFrom = from;
        }
        // Moves on only after the checks, so the next frame is compared with the state just before
        // it and not with the start.
        seen = transcript.version();
        drawn = now;
        // Nothing has changed since a version taken this moment, so the index lies past the last
        // post.
        EXPECT_EQ(transcript.changedFrom(seen), now.size());
    }
    // Fails if no delta was met, which would have left the check inside the branch without effect.
    // A value above 0 also shows that there were posts to keep.
    EXPECT_GT(streamedFrom, 0);

    // A copy is a lineage of its own: a screen that saw the original draws it whole.
    const Transcript copy = transcript;
    // The version came from the original, so the copy cannot say what changed since and returns 0,
    // although its posts are equal.
    EXPECT_EQ(copy.changedFrom(seen), 0);
    EXPECT_EQ(shown(copy), drawn);
}

TEST(Transcript, MatchesFoldCaseAndDiacriticsInTextAndToolNames)
{
    Transcript transcript;
    play(transcript, R"([
      {"type": "pi", "event": {"type": "message_end", "message": {"role": "user", "timestamp": 1, "content": "Order a Crème brûlée"}}},
      {"type": "pi", "event": {"type": "tool_execution_end", "toolCallId": "t", "toolName": "web_search", "result": {"content": "results"}}}
    ])");
    // The query is trimmed before folding, so the outer spaces and the line break do not prevent a
    // match. The result holds post ids, not positions.
    EXPECT_EQ(transcript.matches(QStringLiteral("  creme BRULEE\n")),
              QStringList{QStringLiteral("user:1")});
    // Found by its tool name alone, as the text of this post is "results".
    EXPECT_EQ(transcript.matches(QStringLiteral("Web_Search")),
              QStringList{QStringLiteral("tool:t")});
    // A query that is blank after trimming matches nothing, where a plain substring search for
    // empty text would match every post.
    EXPECT_TRUE(transcript.matches(QStringLiteral(" \n\t")).isEmpty());
    EXPECT_TRUE(transcript.matches(QStringLiteral("absent")).isEmpty());
}

} // namespace
