/*
 * Checks the offline sample workspace: its two prepared sessions, the canned replies of send() and
 * the naming of new sessions. A test writes a session's draft, calls send() with that session's id
 * and then reads the messages and title back from the same session. Sessions with a sample change
 * answer from it, while new ones give one fixed reply.
 */
#include "client/conversation/DemoWorkspace.h"

#include <gmock/gmock.h>

namespace {

using VelquarinClient::Message;

// The reply for a session without a sample change, whatever the draft says.
const QString localAnswer = QStringLiteral(
    "This session is local. Open a sample change to explore a code review and try a test "
    "suggestion.");

TEST(DemoWorkspace, StartsWithTwoSampleSessions)
{
    const DemoWorkspace demo;
    EXPECT_EQ(demo.name(), QStringLiteral("Trail Notes"));
    ASSERT_EQ(demo.sessions.size(), 2);
    const auto& distance = demo.sessions.at(0);
    EXPECT_EQ(distance.title, QStringLiteral("Fix route distance"));
    EXPECT_EQ(distance.branch, QStringLiteral("fix/distance"));
    // The change is optional and the next line dereferences it, so the test has to stop here if it
    // is absent.
    ASSERT_TRUE(distance.change);
    EXPECT_EQ(distance.change->after, QStringLiteral("let km = meters / 1_000"));
    ASSERT_EQ(distance.messages.size(), 2);
    EXPECT_EQ(distance.messages.at(0).author, Message::Author::user);
    EXPECT_EQ(distance.messages.at(0).text,
              QStringLiteral("A 2 km walk shows up as 20 km. Can you spot the bug?"));
    EXPECT_EQ(distance.messages.at(1).text, distance.change->explanation);
    EXPECT_TRUE(distance.draft.isEmpty());

    const auto& journal = demo.sessions.at(1);
    EXPECT_EQ(journal.title, QStringLiteral("Show newest notes first"));
    EXPECT_EQ(journal.branch, QStringLiteral("feat/journal"));
    EXPECT_EQ(journal.change->before, QStringLiteral("notes.sorted { $0.date < $1.date }"));
    EXPECT_TRUE(journal.change->file.startsWith(QStringLiteral("Journal.")));
    EXPECT_NE(distance.id, journal.id);
}

TEST(DemoWorkspace, AnswersFromTheSampleChange)
{
    DemoWorkspace demo;
    // This reference is read after each send(), so it relies on send() leaving the session at its
    // place in the list.
    auto& distance = demo.sessions[0];
    // A draft containing "test" in any letter case gets the sample's test, and the match is by
    // substring: "attestation" counts too. "Why?" has no such text and gets the explanation.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("How do I TeSt this?"), distance.change->test},
        {QStringLiteral("Why?"), distance.change->explanation},
        {QStringLiteral("  attestation  \n"), distance.change->test},
    };
    for (const auto& [draft, reply] : cases) {
        distance.draft = draft;
        ASSERT_TRUE(demo.send(distance.id));
        EXPECT_TRUE(distance.draft.isEmpty());
        EXPECT_EQ(distance.messages.back().author, Message::Author::assistant);
        EXPECT_EQ(distance.messages.back().text, reply);
        // One send appends the trimmed user message and then the reply, so the user's text is
        // second from the end.
        EXPECT_EQ(distance.messages.at(distance.messages.size() - 2).text, draft.trimmed());
    }
    EXPECT_EQ(distance.title, QStringLiteral("Fix route distance"));
}

TEST(DemoWorkspace, NothingToSendChangesNothing)
{
    DemoWorkspace demo;
    demo.sessions[0].draft = QStringLiteral(" \n\t ");
    EXPECT_FALSE(demo.send(demo.sessions[0].id));
    // A refused send leaves the blank draft exactly as typed instead of clearing or trimming it.
    EXPECT_EQ(demo.sessions[0].draft, QStringLiteral(" \n\t "));
    EXPECT_EQ(demo.sessions[0].messages.size(), 2);
    EXPECT_FALSE(demo.send(QUuid::createUuid()));
}

TEST(DemoWorkspace, FirstMessageNamesANewSessionOnOneLine)
{
    DemoWorkspace demo;
    // New sessions go to the front, so the second one started is at index 0 and the first at index
    // 1.
    const QUuid first = demo.startSession();
    const QUuid second = demo.startSession();
    ASSERT_EQ(demo.sessions.size(), 4);
    EXPECT_EQ(demo.sessions.at(0).id, second);
    EXPECT_EQ(demo.sessions.at(1).id, first);
    EXPECT_EQ(demo.sessions.at(0).title, QStringLiteral("New session"));
    EXPECT_EQ(demo.sessions.at(0).branch, QStringLiteral("main"));
    EXPECT_FALSE(demo.sessions.at(0).change);

    auto& session = demo.sessions[0];
    session.draft = QStringLiteral("  Rename\tthe\n\n  journal view\r\nplease  ");
    ASSERT_TRUE(demo.send(second));
    EXPECT_EQ(session.title, QStringLiteral("Rename the journal view please"));
    EXPECT_EQ(session.messages.back().text, localAnswer);

    // The word "test" changes nothing here because there is no sample change to quote, and a
    // second message does not rename the session.
    session.draft = QStringLiteral("a test question");
    ASSERT_TRUE(demo.send(second));
    EXPECT_EQ(session.title, QStringLiteral("Rename the journal view please"));
    EXPECT_EQ(session.messages.back().text, localAnswer);
    EXPECT_EQ(session.messages.size(), 4);

    auto& other = demo.sessions[1];
    // Sixty characters alternate between a letter with a combining accent and a surrogate pair.
    // The title must keep 48 whole characters, which is 96 UTF-16 units but 72 code points, so
    // counting either of those instead would fail.
    QString sixty;
    for (int i = 0; i < 60; ++i)
        sixty += i % 2 ? QStringLiteral("\U0001F97E") : QStringLiteral("e\u0301");
    other.draft = sixty;
    ASSERT_TRUE(demo.send(first));
    // Every character here is two UTF-16 units.
    EXPECT_EQ(other.title, sixty.left(48 * 2));
}

} // namespace
