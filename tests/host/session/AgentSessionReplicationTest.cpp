/*
 * Checks how a session passes its events and its journal file on to Vudi, by reading the frames
 * that the host double collects. A resume sets a cursor; from then on noted events go out as
 * "session.event" frames, and whole lines of session.jsonl go out as "replicate" frames. A pass
 * either appends after the prefix Vudi holds or sends a snapshot, and an acknowledgement through
 * replicated() has to arrive before an agent event can start another. Journal reads run off the
 * test's thread, so tests settle them before they look at frames or rewrite the file.
 */
#include "host/channel/Wire.h"
#include "host/signing/Sha256Hex.h"
#include "tests/host/session/SessionFixture.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QJsonObject typed(const QString& type)
{
    return {{QStringLiteral("type"), type}};
}

// Holds one open session per test. Tests that loop over cases call SetUp() again, or assign a new
// session, to drop the cursor, numbering and unacknowledged pass of the case before.
class ReplicationTest : public SessionFixture
{
protected:
    // The new session is opened before the assignment destroys the old one. SetUp() itself does
    // not clear host.frames, so looping tests that count frames clear them.
    void SetUp() override { session = open(record()); }

    // (generation, seq, type) of every "session.event" frame sent.
    QList<std::tuple<qint64, qint64, QString>> events() const
    {
        // A field missing from a frame reads as 0 or an empty string, so it shows up as a mismatch
        // in the compared list.
        QList<std::tuple<qint64, qint64, QString>> result;
        for (const QJsonObject& frame : host.sent(QStringLiteral("session.event")))
            result.append({frame.value(QStringLiteral("generation")).toInteger(),
                           frame.value(QStringLiteral("seq")).toInteger(),
                           frame.value(QStringLiteral("event"))
                               .toObject()
                               .value(QStringLiteral("type"))
                               .toString()});
        return result;
    }

    // The replicate frames sent, once the journal reads under way have ended.
    QList<QJsonObject> passes() const
    {
        // The list holds frames, not passes: a body larger than one chunk gives several entries
        // for one pass. Settling first matters most where a test expects no frame, since an
        // unfinished read would look the same.
        settle();
        return host.sent(QStringLiteral("replicate"));
    }

    // Waits for the journal reads under way, which run off the test's thread.
    void settle() const
    {
        // The expectation does not return from the test: if the wait fails, the failure is
        // recorded and the checks that follow still run.
        EXPECT_TRUE(waitUntil([this] { return !session->readingJournal(); }));
    }

    // The body of the replicate frames sent, joined.
    QByteArray body() const
    {
        // Frames are joined in the order they were sent, each decoded from base64 by itself, so a
        // chunk out of place gives a wrong body.
        QByteArray joined;
        for (const QJsonObject& frame : passes())
            joined +=
                QByteArray::fromBase64(frame.value(QStringLiteral("data")).toString().toLatin1());
        return joined;
    }

    void resumeAt(qint64 generation, qint64 seq, SessionMeta::Replica replica = {})
    {
        // By the time this helper returns, the read that the resume started has ended, so the
        // caller may rewrite the journal without racing it.
        session->resume({generation, seq}, {replica.generation, replica.offset, replica.sha256});
        settle();
    }

    std::unique_ptr<ScriptedSession> session;
};

TEST_F(ReplicationTest, FirstResumeContinuesVudisNumbering)
{
    session->note(typed(QStringLiteral("early")));
    resumeAt(0, 7);
    session->note(typed(QStringLiteral("late")));
    // "early" had number 1 before any cursor existed. The resume at 7 moves it to 8, and "late"
    // goes on from there with 9.
    const QList<std::tuple<qint64, qint64, QString>> expected{{0, 8, QStringLiteral("early")},
                                                              {0, 9, QStringLiteral("late")}};
    EXPECT_EQ(events(), expected);
}

TEST_F(ReplicationTest, OnlyTheFirstResumeRenumbers)
{
    struct Case
    {
        const char* name;
        qint64 firstSeq;
        qint64 secondSeq;
        // The number the next event gets after both resumes.
        qint64 next;
    };
    // a and b start as 1 and 2. A first resume at 0 leaves them, and the later 5 changes nothing,
    // so c is 3. A first resume at 5 makes them 6 and 7, and the later 3 changes nothing, so c is
    // 8.
    const Case cases[] = {
        {"zero then five", 0, 5, 3},
        {"five then three", 5, 3, 8},
    };
    for (const Case& c : cases) {
        SetUp();
        session->note(typed(QStringLiteral("a")));
        session->note(typed(QStringLiteral("b")));
        resumeAt(0, c.firstSeq);
        resumeAt(0, c.secondSeq);
        session->note(typed(QStringLiteral("c")));
        EXPECT_EQ(session->journal().back().seq, c.next) << c.name;
    }
}

TEST_F(ReplicationTest, ResumeRenumbersOnlyTheCursorsGeneration)
{
    session->note(typed(QStringLiteral("other")), 3);
    session->note(typed(QStringLiteral("current")));
    resumeAt(3, 10);
    // "other" goes from 1 to 11 because it shares the cursor's generation 3. "current" belongs to
    // generation 0, behind the cursor, and is not sent.
    const QList<std::tuple<qint64, qint64, QString>> expected{{3, 11, QStringLiteral("other")}};
    EXPECT_EQ(events(), expected);
}

TEST_F(ReplicationTest, ResumeSendsWhatVudiLacks)
{
    session->note(typed(QStringLiteral("g1-1")), 1);
    session->note(typed(QStringLiteral("g1-2")), 1);
    session->note(typed(QStringLiteral("g2-1")), 2);
    session->note(typed(QStringLiteral("g3-1")), 3);
    session->note(typed(QStringLiteral("g3-2")), 3);
    // A first resume at number 0 renumbers nothing; the second one finds Vudi further on.
    resumeAt(2, 0);
    // The first resume has already sent the events after (2, 0), so they are cleared to leave just
    // what the second resume sends.
    host.frames.clear();
    session->detach();
    resumeAt(2, 1);
    // Position is compared by generation first, then by number: (3, 1) lies after (2, 1) although
    // the numbers are equal. The events of generation 1 and g2-1 itself are not sent.
    const QList<std::tuple<qint64, qint64, QString>> expected{{3, 1, QStringLiteral("g3-1")},
                                                              {3, 2, QStringLiteral("g3-2")}};
    EXPECT_EQ(events(), expected);
}

TEST_F(ReplicationTest, EventsOfAnOlderGenerationThanTheCursorWait)
{
    resumeAt(1, 0);
    session->note(typed(QStringLiteral("older")), 0);
    session->note(typed(QStringLiteral("newer")), 2);
    // With the cursor at (1, 0), generation 0 lies behind it and generation 2 ahead, whatever the
    // session's own generation is.
    const QList<std::tuple<qint64, qint64, QString>> expected{{2, 1, QStringLiteral("newer")}};
    EXPECT_EQ(events(), expected);
}

TEST_F(ReplicationTest, DetachStopsTheRelay)
{
    resumeAt(0, 0);
    session->detach();
    session->note(typed(QStringLiteral("quiet")));
    // The resume had no events to send, so an empty list shows that the note made after detach()
    // was not relayed.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_FALSE(session->cursor());
}

TEST_F(ReplicationTest, EventFrameNamesTheChat)
{
    resumeAt(0, 0);
    session->note(typed(QStringLiteral("x")));
    // value(0) gives an empty object when no frame was sent, so the check below fails instead of
    // reading past the end of the list.
    const QJsonObject frame = host.sent(QStringLiteral("session.event")).value(0);
    EXPECT_EQ(frame.value(QStringLiteral("chatId")).toString(), QStringLiteral("chat-1"));
}

// One row of the slimming table, as JSON text. Both sides are parsed before they are compared, so
// spacing and key order in the rows do not matter.
struct Slimming
{
    const char* name;
    const char* event;
    const char* sent;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failing row would be shown as raw bytes.
void PrintTo(const Slimming& row, std::ostream* out)
{
    *out << row.name;
}

class SlimTest : public ::testing::TestWithParam<Slimming>
{};

TEST_P(SlimTest, TrimsWhatVudiDoesNotNeed)
{
    const QJsonObject event = QJsonDocument::fromJson(GetParam().event).object();
    EXPECT_EQ(AgentSession::slim(event), QJsonDocument::fromJson(GetParam().sent).object());
}

// The rows fix where trimming applies: "partial" goes from the inner event of a message_update,
// but a "partial" inside a tool result stays. An inner event that is no object is passed on as it
// is.
INSTANTIATE_TEST_SUITE_P(
    ReplicationTest, SlimTest,
    ::testing::Values(
        Slimming{
            "update drops message and partial",
            R"({"type":"message_update","message":{"a":1},"assistantMessageEvent":{"type":"text_delta","delta":"x","partial":{"b":2}}})",
            R"({"type":"message_update","assistantMessageEvent":{"type":"text_delta","delta":"x"}})"},
        Slimming{"update with a non-object inner event",
                 R"({"type":"message_update","message":1,"assistantMessageEvent":"x"})",
                 R"({"type":"message_update","assistantMessageEvent":"x"})"},
        Slimming{"agent end drops messages", R"({"type":"agent_end","messages":[1,2],"x":1})",
                 R"({"type":"agent_end","x":1})"},
        Slimming{"turn end keeps only its type",
                 R"({"type":"turn_end","message":{},"toolResults":[]})", R"({"type":"turn_end"})"},
        Slimming{"other events unchanged",
                 R"({"type":"tool_execution_end","result":{"partial":1}})",
                 R"({"type":"tool_execution_end","result":{"partial":1}})"}));

// An event whose compact JSON is exactly `size` bytes.
QJsonObject sized(qsizetype size, const QJsonValue& type)
{
    // The size is first measured with an empty text, then filled up with x, which takes one byte
    // and no escape in JSON. With type "t" the empty form has 22 bytes, so a size of 30 gets 8 of
    // them. The size must not be below that overhead.
    QJsonObject event{{QStringLiteral("type"), type}, {QStringLiteral("text"), QString()}};
    const qsizetype overhead = QJsonDocument(event).toJson(QJsonDocument::Compact).size();
    event.insert(QStringLiteral("text"), QString(size - overhead, QLatin1Char('x')));
    return event;
}

TEST(SlimSizeTest, OversizedEventsBecomeAStub)
{
    struct Case
    {
        const char* name;
        qsizetype size;
        QJsonValue type;
        std::optional<QJsonObject> stub;
    };
    // eventLimit is inclusive: an event of exactly that size passes unchanged, and one byte more
    // replaces it with a stub that keeps the type and tells the original size.
    const qsizetype limit = AgentSession::eventLimit;
    const Case cases[] = {
        {"at the limit", limit, QStringLiteral("tool_execution_end"), std::nullopt},
        {"one byte over", limit + 1, QStringLiteral("tool_execution_end"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_execution_end")},
                     {QStringLiteral("truncated"), true},
                     {QStringLiteral("bytes"), limit + 1}}},
    };
    for (const Case& c : cases) {
        const QJsonObject event = sized(c.size, c.type);
        // Guards the helper: were sized() off by one, the cases would no longer sit on the two
        // sides of the limit.
        ASSERT_EQ(QJsonDocument(event).toJson(QJsonDocument::Compact).size(), c.size);
        EXPECT_EQ(AgentSession::slim(event), c.stub.value_or(event)) << c.name;
    }
    // Removing the type takes 11 bytes, the member and its comma, so the event still has limit +
    // 89 bytes and stays oversized. A spare of just one byte would have put it below the limit.
    QJsonObject untyped = sized(limit + 100, QStringLiteral("t"));
    untyped.remove(QStringLiteral("type"));
    EXPECT_EQ(AgentSession::slim(untyped).value(QStringLiteral("type")).toString(),
              QStringLiteral("unknown"));
}

TEST_F(ReplicationTest, SlimmedCopyIsSentWhileTheJournalKeepsTheEvent)
{
    resumeAt(0, 0);
    const QJsonObject turn{{QStringLiteral("type"), QStringLiteral("turn_end")},
                           {QStringLiteral("message"), QStringLiteral("long")}};
    session->event(QStringLiteral("turn_end"), turn);
    // Slimming works on the copy that is sent: the journal entry still has the message, while the
    // relayed event is down to its type.
    EXPECT_EQ(session->journal().back().event, turn);
    EXPECT_EQ(relayed(QStringLiteral("turn_end")).value(0), typed(QStringLiteral("turn_end")));
}

TEST_F(ReplicationTest, ReservedAgentEventsAreDropped)
{
    // The cursor has to be set first. Without one no event is relayed at all, and the check for
    // empty frames would prove nothing about the drop.
    resumeAt(0, 0);
    for (const QString& type : AgentSession::facts())
        session->event(type, typed(type));
    // Pins the size of the set, so a change to the reserved types shows up here even though the
    // loop adapts to it.
    EXPECT_EQ(AgentSession::facts().size(), 17);
    EXPECT_TRUE(session->journal().empty());
    EXPECT_TRUE(host.frames.isEmpty());
}

TEST_F(ReplicationTest, AgentEventsDriveTheSessionState)
{
    session->event(QStringLiteral("agent_start"), typed(QStringLiteral("agent_start")));
    EXPECT_TRUE(session->running());
    EXPECT_EQ(session->hello().value(QStringLiteral("phase")).toString(),
              QStringLiteral("running"));
    session->event(QStringLiteral("agent_settled"), typed(QStringLiteral("agent_settled")));
    EXPECT_FALSE(session->running());

    const auto ask = [&](const char* method, const QJsonValue& id) {
        session->event(QStringLiteral("extension_ui_request"),
                       {{QStringLiteral("type"), QStringLiteral("extension_ui_request")},
                        {QStringLiteral("method"), QLatin1String(method)},
                        {QStringLiteral("id"), id}});
    };
    ask("select", QStringLiteral("q1"));
    ask("confirm", QStringLiteral("q2"));
    ask("notify", QStringLiteral("q3"));
    ask("input", 4);
    // Just q1 and q2 count as open questions: the notify request does not, nor does the input
    // request whose id is a number.
    EXPECT_EQ(session->questionCount(), 2);
    // Counted as questions or not, all four requests are journaled, next to agent_start and
    // agent_settled.
    EXPECT_EQ(session->journal().size(), 6u);
}

class JournalTest : public ReplicationTest
{
protected:
    // Describes Vudi as holding exactly these bytes: the offset is their length and the digest
    // covers all of them. For one line of 8 bytes that is offset 8 and the digest of that line.
    SessionMeta::Replica holding(const QByteArray& prefix, qint64 generation = 0) const
    {
        return {generation, prefix.size(), sha256Hex(prefix)};
    }
};

TEST_F(JournalTest, ReplicatesWholeLinesOnly)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        // What Vudi holds.
        QByteArray held;
        // The generation of the replica Vudi names, against the one the session is opened with
        // below; a difference forces a snapshot even when the held prefix still matches.
        qint64 heldGeneration;
        qint64 generation;
        // Nothing sent when absent.
        std::optional<QString> mode;
        // Where the added bytes start for an append, but the length of the whole body for a
        // snapshot. For two lines of 8 bytes with the first held, an append has 8 and a snapshot
        // 16.
        qint64 offset;
        QByteArray body;
    };
    const QByteArray one = "{\"a\":1}\n";
    const QByteArray two = "{\"b\":2}\n";
    const Case cases[] = {
        {"no newline yet", "{\"a\":", {}, 0, 0, std::nullopt, 0, {}},
        {"new lines after the held prefix", one + two + "{\"c\"", one, 0, 0,
         QStringLiteral("append"), one.size(), two},
        {"up to date", one + "{\"c\"", one, 0, 0, std::nullopt, 0, {}},
        {"nothing held yet", one, {}, 0, 0, QStringLiteral("append"), 0, one},
        {"new generation", one + two, one, 0, 1, QStringLiteral("snapshot"), (one + two).size(),
         one + two},
        {"file became shorter", one, one + two, 0, 0, QStringLiteral("snapshot"), one.size(), one},
        {"start changed", two + one, one, 0, 0, QStringLiteral("snapshot"), (two + one).size(),
         two + one},
    };
    for (const Case& c : cases) {
        SessionMeta meta = record();
        meta.generation = c.generation;
        session = open(meta);
        host.frames.clear();
        // Has to be in place before the resume, which is what starts the pass under test.
        writeJournal(c.file);
        resumeAt(c.generation, 0, holding(c.held, c.heldGeneration));
        if (!c.mode) {
            EXPECT_TRUE(passes().isEmpty()) << c.name;
            EXPECT_FALSE(session->replicating()) << c.name;
            continue;
        }
        ASSERT_EQ(passes().size(), 1) << c.name;
        const QJsonObject frame = passes().first();
        EXPECT_EQ(frame.value(QStringLiteral("mode")).toString(), *c.mode) << c.name;
        EXPECT_EQ(frame.value(QStringLiteral("offset")).toInteger(), c.offset) << c.name;
        EXPECT_EQ(frame.value(QStringLiteral("generation")).toInteger(),
                  std::max(c.heldGeneration, c.generation))
            << c.name;
        // For an append the digest covers the prefix that must already be held, for a snapshot the
        // body being sent.
        EXPECT_EQ(frame.value(QStringLiteral("prefixSha256")).toString(),
                  *c.mode == QStringLiteral("append") ? sha256Hex(c.held) : sha256Hex(c.body))
            << c.name;
        EXPECT_EQ(body(), c.body) << c.name;
        // The read has ended and the frame is out, yet the pass stays open, because no
        // acknowledgement has come.
        EXPECT_TRUE(session->replicating()) << c.name;
    }
}

TEST_F(JournalTest, OffsetOutsideTheFileGivesASnapshot)
{
    writeJournal("{\"a\":1}\n");
    // The digest is that of no bytes, but an offset of -3 can name no prefix, so the held replica
    // is not built upon.
    resumeAt(0, 0, {0, -3, sha256Hex({})});
    EXPECT_EQ(passes().value(0).value(QStringLiteral("mode")).toString(),
              QStringLiteral("snapshot"));
}

TEST_F(JournalTest, OnePassAtATime)
{
    writeJournal("{\"a\":1}\n");
    resumeAt(0, 0);
    writeJournal("{\"a\":1}\n{\"b\":2}\n");
    session->event(QStringLiteral("turn_end"), typed(QStringLiteral("turn_end")));
    // The one frame is that of the resume. It is not acknowledged, so turn_end starts no second
    // pass although the file has grown by a line.
    EXPECT_EQ(passes().size(), 1);
}

TEST_F(JournalTest, AcknowledgementContinuesOnlyWhenTheReplicaChanged)
{
    const QByteArray first = "{\"a\":1}\n";
    writeJournal(first);
    resumeAt(0, 0, {0, 0, sha256Hex({})});
    // The file grows while the first pass is still unacknowledged, so the acknowledgement below
    // finds a line to append.
    writeJournal(first + "{\"b\":2}\n");
    host.frames.clear();

    // Vudi reports the first pass as held: the next pass appends the new line and the
    // acknowledged replica is saved.
    session->replicated({{QStringLiteral("generation"), 0},
                         {QStringLiteral("offset"), first.size()},
                         {QStringLiteral("sha256"), sha256Hex(first)}});
    EXPECT_EQ(stored().replica, holding(first));
    ASSERT_EQ(passes().size(), 1);
    EXPECT_EQ(body(), "{\"b\":2}\n");

    // The same acknowledgement again starts nothing.
    host.frames.clear();
    session->replicated({{QStringLiteral("generation"), 0},
                         {QStringLiteral("offset"), first.size()},
                         {QStringLiteral("sha256"), sha256Hex(first)}});
    EXPECT_TRUE(passes().isEmpty());
    // The repeated acknowledgement still ends the open pass, though line b has gone out and is not
    // yet confirmed.
    EXPECT_FALSE(session->replicating());
}

// Whether this process has `path` open on a descriptor other than `own`.
bool openedElsewhere(const QString& path, int own)
{
    // Linux lists the open descriptors of a process here as links named by number. QDir::System is
    // needed because links to pipes are not listed as plain files. Targets are compared as text,
    // so the path must be spelled as the kernel reports it.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : descriptors.entryList(QDir::Files | QDir::System)) {
        if (entry.toInt() != own && QFileInfo(descriptors.filePath(entry)).symLinkTarget() == path)
            return true;
    }
    return false;
}

TEST_F(JournalTest, APassReadsTheJournalOffTheHostsThread)
{
    // A journal that is a pipe: reading it ends only once the test has written and closed it.
    const QString path = session->dir() + QStringLiteral("/session.jsonl");
    // mkfifo fails when the name already exists, so whatever is there has to go first.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opening a pipe for writing alone would block until a reader comes; on Linux O_RDWR returns
    // at once. While this descriptor is open a reader sees no end of file, so the read cannot
    // finish early.
    const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    const QByteArray line = "{\"a\":1}\n";
    std::promise<void> checked;
    // Were the read made on this thread, resume() would wait for this writer: it then gives up
    // waiting for the test and ends the journal, so that the test fails instead of hanging.
    std::thread finisher([&, done = checked.get_future()] {
        done.wait_for(std::chrono::seconds(10));
        // The end of the pipe only reaches a reader that has opened it.
        while (!openedElsewhere(path, writer))
            std::this_thread::yield();
        ::write(writer, line.constData(), size_t(line.size()));
        ::close(writer);
    });

    // Calls resume() directly, because resumeAt() would settle, and the read cannot end before the
    // finisher has closed the pipe.
    session->resume({0, 0}, SessionMeta::Replica::empty());
    EXPECT_TRUE(host.sent(QStringLiteral("replicate")).isEmpty()) << "read on the host's thread";
    // An EXPECT here and above, not an ASSERT: returning now would destroy a thread that has not
    // been joined, which terminates the process.
    EXPECT_TRUE(session->readingJournal());
    // Lets the finisher write the line and close the pipe. Until this point the pipe was empty and
    // open, so the checks above could not have met a finished read.
    checked.set_value();
    finisher.join();
    ASSERT_EQ(passes().size(), 1);
    EXPECT_EQ(body(), line);
}

// The event is recorded, and so sent, before the pass it triggers reads the journal.
TEST_F(JournalTest, TheEventThatTriggersAPassGoesBeforeItsFrames)
{
    const QByteArray first = "{\"a\":1}\n";
    writeJournal(first);
    resumeAt(0, 0, SessionMeta::Replica::empty());
    session->replicated({{QStringLiteral("generation"), 0},
                         {QStringLiteral("offset"), first.size()},
                         {QStringLiteral("sha256"), sha256Hex(first)}});
    // The acknowledgement changed the replica and so started a read of its own. It must end before
    // the file grows, or it could pick up the new line ahead of the event.
    settle();
    writeJournal(first + "{\"b\":2}\n");
    host.frames.clear();

    session->event(QStringLiteral("turn_end"), typed(QStringLiteral("turn_end")));
    ASSERT_EQ(passes().size(), 1);
    QStringList types;
    for (const QJsonObject& frame : std::as_const(host.frames))
        types.append(frame.value(QStringLiteral("type")).toString());
    // host.frames holds frames of all types in sending order, so comparing the types checks the
    // sequence as well as the count.
    EXPECT_EQ(types, (QStringList{QStringLiteral("session.event"), QStringLiteral("replicate")}));
}

// Small and large added bodies: each pass appends what was added after what Vudi holds, and a
// line still being written stays for a later pass. A start rewritten in place is sent whole.
TEST_F(JournalTest, EveryAppendPassSendsWhatWasAddedAfterWhatVudiHolds)
{
    const QByteArray first = "{\"a\":1}\n";
    const QByteArray next = "{\"c\":3}\n";
    // Each line has 98 bytes: 6 before the text, 89 of text and 3 after it, line break included.
    // Repeated 20,000 times that makes 1,960,000 bytes.
    const QByteArray manyLines =
        QByteArray("{\"b\":\"" + QByteArray(89, 'b') + "\"}\n").repeated(20'000);
    const struct
    {
        const char* name;
        QByteArray added;
        QByteArray unfinished;
    } cases[] = {
        {"one small line", "{\"b\":\"" + QByteArray(16, 'b') + "\"}\n", {}},
        {"one line of a mebibyte", "{\"b\":\"" + QByteArray(1024 * 1024, 'b') + "\"}\n", {}},
        {"two mebibytes of lines, the last unfinished", manyLines, "{\"b\":\"bbb"},
    };
    // One session serves all cases. The resume and acknowledgement below bring it back to holding
    // just the first line, whatever the snapshot at the end of the previous case left.
    for (const auto& [name, added, unfinished] : cases) {
        SCOPED_TRACE(name);
        writeJournal(first);
        host.frames.clear();
        resumeAt(0, 0, SessionMeta::Replica::empty());
        session->replicated({{QStringLiteral("generation"), 0},
                             {QStringLiteral("offset"), first.size()},
                             {QStringLiteral("sha256"), sha256Hex(first)}});
        settle();
        writeJournal(first + added + unfinished);
        host.frames.clear();
        session->event(QStringLiteral("turn_end"), typed(QStringLiteral("turn_end")));
        // Asks for some frames instead of exactly one, since a large body may be split. The first
        // frame gives the offset, and body() joins the rest.
        ASSERT_FALSE(passes().isEmpty());
        EXPECT_EQ(passes().first().value(QStringLiteral("offset")).toInteger(), first.size());
        // The unfinished tail is in the file but must not be in the body.
        EXPECT_EQ(body(), added);

        // Rewritten in place after Vudi acknowledged it, the start no longer is what Vudi holds:
        // the next pass is a snapshot of the whole file.
        host.frames.clear();
        session->replicated({{QStringLiteral("generation"), 0},
                             {QStringLiteral("offset"), first.size() + added.size()},
                             {QStringLiteral("sha256"), sha256Hex(first + added)}});
        // At most an unfinished line lies beyond the acknowledged offset now, so there is nothing
        // whole to append.
        EXPECT_TRUE(passes().isEmpty());
        QByteArray changed = first + added;
        // Index 8 of the added bytes is the third b of the text, after the 6 bytes that open the
        // line. The length and line breaks stay the same and the file even grows, so just the
        // digest of the held prefix shows the change.
        changed[first.size() + 8] = 'z';
        writeJournal(changed + next);
        session->event(QStringLiteral("turn_end"), typed(QStringLiteral("turn_end")));
        ASSERT_FALSE(passes().isEmpty());
        const QJsonObject frame = passes().first();
        EXPECT_EQ(frame.value(QStringLiteral("mode")).toString(), QStringLiteral("snapshot"));
        EXPECT_EQ(frame.value(QStringLiteral("offset")).toInteger(), (changed + next).size());
        EXPECT_EQ(frame.value(QStringLiteral("prefixSha256")).toString(),
                  sha256Hex(changed + next));
        EXPECT_EQ(body(), changed + next);
    }
}

// The pass the whole file calls for when it is hashed from its start, whatever the passes before
// it read. Nothing is sent when absent.
struct WholeFilePass
{
    QString mode;
    qint64 offset = 0;
    QString prefixSha256;
    QByteArray body;
};

// Works out the expected pass from the whole file alone, as a yardstick that keeps no state
// between passes. It does not look at generations, so it fits cases where the session and the
// replica share one.
std::optional<WholeFilePass> wholeFilePass(const QByteArray& file,
                                           const SessionMeta::Replica& replica)
{
    // One past the last line break, which leaves out an unfinished line. Without any line break
    // lastIndexOf gives -1, so the end is 0 and no pass is due.
    const qint64 end = file.lastIndexOf('\n') + 1;
    if (end == 0)
        return std::nullopt;
    // The range is tested before the prefix is cut and hashed. With 24 bytes of whole lines and a
    // matching replica at 16, the result is an append of 8 bytes at offset 16; with the replica at
    // 24 nothing is due.
    if (replica.offset >= 0 && replica.offset <= end &&
        sha256Hex(file.left(replica.offset)) == replica.sha256) {
        if (end == replica.offset)
            return std::nullopt;
        return WholeFilePass{QStringLiteral("append"), replica.offset, replica.sha256,
                             file.mid(replica.offset, end - replica.offset)};
    }
    // Reached when the offset is out of range or the digest differs. A file cut to 8 bytes while
    // Vudi holds 16 gives a snapshot of those 8.
    return WholeFilePass{QStringLiteral("snapshot"), end, sha256Hex(file.left(end)),
                         file.left(end)};
}

TEST_F(JournalTest, EveryPassSendsWhatTheWholeFileCallsFor)
{
    const QByteArray one = "{\"a\":1}\n";
    const QByteArray two = "{\"b\":2}\n";
    const QByteArray three = "{\"c\":3}\n";
    // Has the same 16 bytes of length as the first two lines together, so a check of length alone
    // would take it for the held prefix.
    const QByteArray other = "{\"z\":9}\n{\"y\":8}\n";
    enum class Written
    {
        inPlace,
        // A new file renamed over the journal.
        replaced,
    };
    enum class Trigger
    {
        agentEvent,
        resume,
        acknowledgement,
    };
    struct Case
    {
        const char* name;
        QByteArray file;
        Written written;
        Trigger trigger;
        // The prefix Vudi names at the trigger (the acknowledged one for an agent event), and
        // whether the digest it gives is wrong.
        QByteArray held;
        // When set, the replica named at the trigger keeps its offset but gets the digest of other
        // bytes, so a snapshot is expected.
        bool wrongDigest;
    };
    const Case cases[] = {
        {"grown", one + two + three, Written::inPlace, Trigger::agentEvent, one + two, false},
        {"grown by an unfinished line", one + two + "{\"c\"", Written::inPlace, Trigger::agentEvent,
         one + two, false},
        {"truncated below what Vudi holds", one, Written::inPlace, Trigger::agentEvent, one + two,
         false},
        {"emptied", {}, Written::inPlace, Trigger::agentEvent, one + two, false},
        {"replaced by a file of the same length, then grown", other + three, Written::replaced,
         Trigger::agentEvent, one + two, false},
        {"rewritten at the same length, then grown", other + three, Written::inPlace,
         Trigger::agentEvent, one + two, false},
        {"rewritten at the same length, then resumed", other + three, Written::inPlace,
         Trigger::resume, one + two, false},
        {"grown, then resumed", one + two + three, Written::inPlace, Trigger::resume, one + two,
         false},
        {"resumed behind what was acknowledged", one + two + three, Written::inPlace,
         Trigger::resume, one, false},
        {"resumed with a digest that does not match", one + two + three, Written::inPlace,
         Trigger::resume, one + two, true},
        {"acknowledged beyond what was sent", one + two + three, Written::inPlace,
         Trigger::acknowledgement, one + two + three, false},
        {"acknowledged with a digest that does not match", one + two + three, Written::inPlace,
         Trigger::acknowledgement, one + two, true},
    };
    for (const Case& c : cases) {
        // Vudi holds the first two lines.
        SetUp();
        writeJournal(one + two);
        resumeAt(0, 0, SessionMeta::Replica::empty());
        session->replicated({{QStringLiteral("generation"), 0},
                             {QStringLiteral("offset"), (one + two).size()},
                             {QStringLiteral("sha256"), sha256Hex(one + two)}});
        // Ends the read started by the acknowledgement while the file still has its two lines;
        // otherwise the change below could be read by that pass and not by the trigger.
        settle();
        host.frames.clear();

        if (c.written == Written::inPlace) {
            writeJournal(c.file);
        } else {
            const QString journal = sessionDir() + QStringLiteral("/session.jsonl");
            QFile next(journal + QStringLiteral(".next"));
            ASSERT_TRUE(next.open(QIODevice::WriteOnly));
            next.write(c.file);
            // The content must be written out before the rename puts this file in the journal's
            // place.
            next.close();
            ASSERT_EQ(::rename(QFile::encodeName(next.fileName()).constData(),
                               QFile::encodeName(journal).constData()),
                      0);
        }
        // For an agent event this replica is not handed to the session. It just feeds the expected
        // result, so the case must name what was acknowledged above.
        SessionMeta::Replica replica = holding(c.held);
        if (c.wrongDigest)
            replica.sha256 = sha256Hex("another start");
        switch (c.trigger) {
        case Trigger::agentEvent:
            session->event(QStringLiteral("turn_end"), typed(QStringLiteral("turn_end")));
            break;
        case Trigger::resume:
            session->detach();
            resumeAt(0, 0, replica);
            break;
        // Both acknowledgement cases differ from the replica already stored, in offset or in
        // digest. An identical one would start no pass.
        case Trigger::acknowledgement:
            session->replicated({{QStringLiteral("generation"), replica.generation},
                                 {QStringLiteral("offset"), replica.offset},
                                 {QStringLiteral("sha256"), replica.sha256}});
            break;
        }

        const std::optional<WholeFilePass> expected = wholeFilePass(c.file, replica);
        // Applies to the unfinished line, the emptied file and the acknowledgement that already
        // covers all 24 bytes.
        if (!expected) {
            EXPECT_TRUE(passes().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(passes().size(), 1) << c.name;
        const QJsonObject frame = passes().first();
        EXPECT_EQ(frame.value(QStringLiteral("mode")).toString(), expected->mode) << c.name;
        EXPECT_EQ(frame.value(QStringLiteral("offset")).toInteger(), expected->offset) << c.name;
        EXPECT_EQ(frame.value(QStringLiteral("prefixSha256")).toString(), expected->prefixSha256)
            << c.name;
        EXPECT_EQ(body(), expected->body) << c.name;
    }
}

TEST_F(JournalTest, RefusedPassResetsToASnapshot)
{
    const QByteArray lines = "{\"a\":1}\n{\"b\":2}\n";
    writeJournal(lines);
    resumeAt(0, 0, holding(lines));
    // Vudi holds the whole file, so the resume sends nothing and leaves no pass open. The frames
    // checked next come from the reset.
    EXPECT_TRUE(passes().isEmpty());
    session->replicated({{QStringLiteral("generation"), 0},
                         {QStringLiteral("offset"), 0},
                         {QStringLiteral("sha256"), QString()}});
    ASSERT_EQ(passes().size(), 1);
    EXPECT_EQ(passes().first().value(QStringLiteral("mode")).toString(),
              QStringLiteral("snapshot"));
    EXPECT_EQ(body(), lines);

    // A second reset to the same zero replica starts no pass.
    host.frames.clear();
    // The replica no longer changes, and that is what holds the pass back. Otherwise each refusal
    // of a snapshot would be answered by the same snapshot again.
    session->replicated({{QStringLiteral("generation"), 0},
                         {QStringLiteral("offset"), 0},
                         {QStringLiteral("sha256"), QString()}});
    EXPECT_TRUE(passes().isEmpty());
}

TEST_F(JournalTest, NothingWithoutACursorOrTheCapability)
{
    writeJournal("{\"a\":1}\n");
    // The session has not been resumed, so an explicit call finds no cursor and sends nothing.
    session->replicate();
    EXPECT_TRUE(passes().isEmpty());
    host.replication = false;
    resumeAt(0, 0);
    EXPECT_TRUE(passes().isEmpty());
    session->note(typed(QStringLiteral("still sent")));
    // The missing capability stops the journal frames only; the resume still set a cursor, so
    // events are relayed.
    EXPECT_EQ(events().size(), 1);
}

TEST_F(JournalTest, LargeBodiesGoInChunks)
{
    QByteArray lines;
    const QByteArray line = QByteArray(1023, 'x') + '\n';
    // Adds lines of 1024 bytes until two chunks are exceeded by at least 10 bytes and at most
    // 1033, so the third chunk is short.
    while (lines.size() < Wire::maxChunkBytes * 2 + 10)
        lines += line;
    writeJournal(lines);
    resumeAt(0, 0);
    const QList<QJsonObject> frames = passes();
    ASSERT_EQ(frames.size(), 3);
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames.at(i).value(QStringLiteral("index")).toInt(), i);
        // Just the final frame is marked last; indexes start at 0.
        EXPECT_EQ(frames.at(i).value(QStringLiteral("last")).toBool(), i == 2);
    }
    EXPECT_EQ(body(), lines);
}

TEST_F(JournalTest, ReplicationTriggeringEvents)
{
    writeJournal("{\"a\":1}\n");
    // Vudi already holds the first line, so the resume opens no pass that could hide whether the
    // events below start one.
    resumeAt(0, 0, holding("{\"a\":1}\n"));
    writeJournal("{\"a\":1}\n{\"b\":2}\n");
    for (const char* type : {"message_update", "tool_execution_start"})
        session->event(QLatin1String(type), typed(QLatin1String(type)));
    EXPECT_TRUE(passes().isEmpty());
    for (const char* type : {"message_end", "turn_end", "agent_settled", "tool_execution_end"}) {
        // A fresh session for each type, because the pass of the previous type is never
        // acknowledged and would block the next.
        SetUp();
        // Also takes away the third line left by the previous type, so that the resume finds Vudi
        // up to date again.
        writeJournal("{\"a\":1}\n{\"b\":2}\n");
        host.frames.clear();
        resumeAt(0, 0, holding("{\"a\":1}\n{\"b\":2}\n"));
        writeJournal("{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n");
        session->event(QLatin1String(type), typed(QLatin1String(type)));
        EXPECT_EQ(passes().size(), 1) << type;
    }
}

TEST_F(ReplicationTest, HelloSummarisesTheSession)
{
    SessionMeta meta = record();
    meta.generation = 2;
    meta.config = QByteArray(R"({"model":"m-large"})");
    meta.replica = {2, 40, QStringLiteral("d1")};
    for (int i = 0; i < 70; ++i)
        meta.commands.append({QStringLiteral("c%1").arg(i), false, i == 69, std::nullopt,
                              std::nullopt, std::nullopt});
    meta.commands[10].outcome = QStringLiteral("delivered");
    meta.commands[10].generation = 1;
    meta.commands[11].outcome = QStringLiteral("failed");
    meta.commands[11].generation = 1;
    session = open(meta, true);
    session->note(typed(QStringLiteral("x")));

    const QJsonObject hello = session->hello();
    const QJsonArray commands = hello.value(QStringLiteral("commands")).toArray();
    // Of the 70 commands the latest 64 are reported, which leaves out c0 to c5 and makes c6 the
    // first. Command cN is therefore found at index N - 6.
    ASSERT_EQ(commands.size(), 64);
    EXPECT_EQ(commands.first().toObject(),
              (QJsonObject{{QStringLiteral("id"), QStringLiteral("c6")},
                           {QStringLiteral("journaled"), true},
                           {QStringLiteral("givenToPi"), true},
                           {QStringLiteral("marker"), false}}));
    // Index 4 is c10 and index 5 is c11. Both were given generation 1, but it is reported for the
    // delivered command and left out for the failed one.
    EXPECT_EQ(commands.at(4).toObject().value(QStringLiteral("generation")).toInt(), 1);
    EXPECT_FALSE(commands.at(5).toObject().contains(QStringLiteral("generation")));
    EXPECT_TRUE(commands.last().toObject().value(QStringLiteral("marker")).toBool());
    for (const QJsonValue& command : commands)
        EXPECT_FALSE(command.toObject().contains(QStringLiteral("pending")));

    EXPECT_EQ(hello.value(QStringLiteral("chatId")).toString(), QStringLiteral("chat-1"));
    EXPECT_EQ(hello.value(QStringLiteral("generation")).toInt(), 2);
    // The note above was the first event of generation 2, the session's own.
    EXPECT_EQ(hello.value(QStringLiteral("lastSeq")).toInt(), 1);
    EXPECT_EQ(hello.value(QStringLiteral("phase")).toString(), QStringLiteral("idle"));
    EXPECT_EQ(hello.value(QStringLiteral("openTools")).toArray(), QJsonArray());
    // The replica is repeated from the record as stored, without its generation; there is no
    // journal content behind the 40 and "d1" in this test.
    EXPECT_EQ(hello.value(QStringLiteral("replica")).toObject(),
              (QJsonObject{{QStringLiteral("offset"), 40},
                           {QStringLiteral("sha256"), QStringLiteral("d1")}}));
    EXPECT_EQ(hello.value(QStringLiteral("folder")).toObject(),
              (QJsonObject{{QStringLiteral("workspaceId"), QStringLiteral("ws-1")},
                           {QStringLiteral("mode"), QStringLiteral("direct")},
                           {QStringLiteral("held"), false}}));
    EXPECT_EQ(hello.value(QStringLiteral("vudiSettings")).toObject(),
              (QJsonObject{{QStringLiteral("model"), QStringLiteral("m-large")}}));
}

TEST_F(ReplicationTest, HelloLeavesOutSettingsWithoutAModel)
{
    SessionMeta meta = record();
    // The config is a valid object, but its model is a number and not a string, so the settings
    // are left out as a whole.
    meta.config = QByteArray(R"({"model":7})");
    EXPECT_FALSE(open(meta)->hello().contains(QStringLiteral("vudiSettings")));
}

} // namespace
