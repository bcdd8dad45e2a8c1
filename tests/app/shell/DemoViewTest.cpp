/*
 * Checks the demo's views through their public state, without showing a window. The workspace view
 * owns the sessions, the selection and the drafts; a session view is built on it from one
 * session's id and answers what its buttons and rows should do. The session tests share a fixture
 * that holds the workspace, and the patch labels are checked through static calls.
 */
#include "app/demo/PatchView.h"
#include "app/demo/SessionView.h"
#include "app/demo/WorkspaceView.h"

#include <gmock/gmock.h>

namespace {

using VelquarinClient::Message;

TEST(WorkspaceViewTest, SelectsTheFirstSessionWhenItComesOnScreen)
{
    WorkspaceView view;
    EXPECT_EQ(view.selectedSession(), nullptr);
    view.appeared();
    ASSERT_NE(view.selectedSession(), nullptr);
    EXPECT_EQ(view.selectedSession()->title, QStringLiteral("Fix route distance"));

    // A selection already made stays.
    const QUuid second = view.workspace().sessions.at(1).id;
    view.setSelection(second);
    view.appeared();
    EXPECT_EQ(view.selection(), second);
}

TEST(WorkspaceViewTest, WithNoSessionsNothingIsSelected)
{
    WorkspaceView view;
    // workspace() is read with a const reference, so the cast is how the test empties the list. It
    // must come before appeared(), which would otherwise select the first session.
    const_cast<DemoWorkspace&>(view.workspace()).sessions.clear();
    view.appeared();
    EXPECT_EQ(view.selection(), std::nullopt);
    EXPECT_EQ(view.selectedSession(), nullptr);
}

TEST(WorkspaceViewTest, ASelectionOfNoSessionFindsNothing)
{
    WorkspaceView view;
    // A fresh random id matches no session: the selection is set, but the lookup gives null
    // instead of falling back to the first session.
    view.setSelection(QUuid::createUuid());
    EXPECT_EQ(view.selectedSession(), nullptr);
}

TEST(WorkspaceViewTest, NewSessionIsSelectedAndShownInTheDetailColumn)
{
    WorkspaceView view;
    view.appeared();
    view.startSession();
    ASSERT_NE(view.selectedSession(), nullptr);
    // The new session goes to the front of the list. appeared() had already selected the former
    // first one, so this also proves that the selection moved.
    EXPECT_EQ(view.selectedSession()->id, view.workspace().sessions.first().id);
    EXPECT_EQ(view.selectedSession()->title, QStringLiteral("New session"));
    EXPECT_EQ(view.compactColumn(), WorkspaceView::Column::detail);
}

TEST(WorkspaceViewTest, DraftsBelongToTheirSession)
{
    WorkspaceView view;
    const QUuid first = view.workspace().sessions.at(0).id;
    const QUuid second = view.workspace().sessions.at(1).id;
    int changes = 0;
    // Counts accepted drafts: "one" and "two" each signal once, and the draft for an unknown id
    // adds nothing, so the total below is 2.
    QObject::connect(&view, &WorkspaceView::workspaceChanged, [&] { ++changes; });

    view.setDraft(first, QStringLiteral("one"));
    view.setDraft(second, QStringLiteral("two"));
    EXPECT_EQ(view.draft(first), QStringLiteral("one"));
    EXPECT_EQ(view.draft(second), QStringLiteral("two"));

    const QUuid gone = QUuid::createUuid();
    view.setDraft(gone, QStringLiteral("lost"));
    EXPECT_EQ(view.draft(gone), QString());
    EXPECT_EQ(changes, 2);
}

class SessionViewTest : public testing::Test
{
protected:
    QUuid sample() const { return workspace.workspace().sessions.at(0).id; }

    // Held by the fixture, so it outlives the SessionView that a test builds on it as a local.
    WorkspaceView workspace;
};

TEST_F(SessionViewTest, ANewSessionShowsTheEmptyStateAndNoTest)
{
    workspace.startSession();
    // startSession() selects what it creates, which is why the optional can be dereferenced here.
    SessionView view(workspace, *workspace.selection());
    EXPECT_EQ(view.session().branch, QStringLiteral("main"));
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_FALSE(view.offersTest());
    EXPECT_FALSE(view.showsPatchUnder(1));
}

TEST_F(SessionViewTest, ThePatchSitsUnderTheSecondMessage)
{
    SessionView view(workspace, sample());
    EXPECT_FALSE(view.showsEmptyState());
    EXPECT_FALSE(view.showsPatchUnder(0));
    EXPECT_TRUE(view.showsPatchUnder(1));
    // Appends a question and an answer at indexes 2 and 3. The patch stays under index 1 and does
    // not follow the newest message.
    view.suggestTest();
    EXPECT_FALSE(view.showsPatchUnder(2));
    EXPECT_FALSE(view.showsPatchUnder(3));
    EXPECT_TRUE(view.showsPatchUnder(1));
}

TEST_F(SessionViewTest, SuggestATestNeedsAnEmptyComposer)
{
    const struct
    {
        const char* draft;
        // Here a single space or newline already counts as a draft, while canSend() ignores
        // blanks. The offer itself stays in view on each row; just its enabled state changes.
        bool enabled;
    } cases[] = {{"", true}, {" ", false}, {"\n", false}, {"why?", false}};
    SessionView view(workspace, sample());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.draft);
        view.setDraft(QString::fromUtf8(row.draft));
        EXPECT_TRUE(view.offersTest());
        EXPECT_EQ(view.canSuggestTest(), row.enabled);
    }
}

TEST_F(SessionViewTest, SuggestATestAsksForTheChangesTest)
{
    SessionView view(workspace, sample());
    view.suggestTest();

    const VelquarinClient::Session session = view.session();
    // A fatal check, since at(2) and at(3) below need four messages to be there.
    ASSERT_EQ(session.messages.size(), 4);
    EXPECT_EQ(session.messages.at(2).author, Message::Author::user);
    EXPECT_EQ(session.messages.at(2).text, QStringLiteral("Suggest a test for this change."));
    EXPECT_EQ(session.messages.at(3).author, Message::Author::assistant);
    EXPECT_EQ(session.messages.at(3).text, session.change->test);
    EXPECT_TRUE(view.draft().isEmpty());
    EXPECT_FALSE(view.offersTest());
}

TEST_F(SessionViewTest, SendNeedsMoreThanBlanks)
{
    const struct
    {
        const char* draft;
        bool enabled;
    } cases[] = {{"", false}, {" \n\t ", false}, {" fix it\n", true}};
    SessionView view(workspace, sample());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.draft);
        view.setDraft(QString::fromUtf8(row.draft));
        EXPECT_EQ(view.canSend(), row.enabled);
    }
    // Sends the draft left by the last row of the table, so that row must stay last and sendable.
    // " fix it\n" arrives as "fix it" at index 2, with one more message after it.
    view.send();
    EXPECT_EQ(view.session().messages.size(), 4);
    EXPECT_EQ(view.session().messages.at(2).text, QStringLiteral("fix it"));
}

TEST(PatchViewTest, CountsAndRowLabels)
{
    // The literal is in two pieces because a hex escape takes in every hex digit that follows:
    // "\x921" would be read as one escape. The bytes are the minus sign U+2212, not the ASCII
    // hyphen.
    EXPECT_EQ(PatchView::counts(), QString::fromUtf8("+1 \xE2\x88\x92"
                                                     "1"));
    EXPECT_EQ(PatchView::rowLabel(QStringLiteral("+"), QStringLiteral("let km = meters / 1_000")),
              QStringLiteral("Added let km = meters / 1_000"));
    EXPECT_EQ(PatchView::rowLabel(QString::fromUtf8("\xE2\x88\x92"), QStringLiteral("x")),
              QStringLiteral("Removed x"));
}

} // namespace
