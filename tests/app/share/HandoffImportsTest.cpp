/*
 * Runs shared drops through the import and checks where each one ends up: in the draft of a chat,
 * thrown away without a word, or waiting with a question for the person. A pass works through the
 * pending drops by the time they were made. A drop owned by this account is placed directly, while
 * one without an owner stops the pass until the person adds, postpones, discards or dismisses it.
 * The tests read the outcome from the requests sent, the drafts, the ids still pending and the
 * routes' stuck() state.
 */
#include "tests/app/share/RoutesFixture.h"

namespace HandoffImportsTestLocal {

class HandoffImportsTest : public RoutesFixture
{
protected:
    void SetUp() override { routes->start(false, false); }
};

TEST_F(HandoffImportsTest, DropsArePlacedInTheOrderTheyWereMade)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    serveChat(QStringLiteral("second"));
    serveChat(QStringLiteral("first"));
    // The later drop is put in the box first, so the expected order can only come from the times:
    // "first" was made one second before "second".
    drop(signIn(), QStringLiteral("2"), {}, QStringLiteral("second"), std::nullopt, now);
    drop(signIn(), QStringLiteral("1"), {}, QStringLiteral("first"), std::nullopt, now.addSecs(-1));

    importPass();

    QStringList asked;
    for (const FakeRequest& request : vudi.requests())
        asked.append(request.path);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("/api/chats/first"),
                                  QStringLiteral("/api/chats/second")}));
    EXPECT_TRUE(pendingIds().isEmpty());
}

TEST_F(HandoffImportsTest, WhatIsNotThisAccountsOrWasPlacedGoesWithoutAQuestion)
{
    const SharedDrop placed = drop(signIn(), QStringLiteral("again"), {}, QStringLiteral("c"));
    // The id is recorded in upper case, so finding it again must not depend on case.
    preferences.setValue(QStringLiteral("handoff-imported"), QStringList{placed.id.toUpper()});
    // One owner differs in the account and the next only in the server. Either difference is
    // enough to remove the drop without a request or a question.
    drop(signIn(QStringLiteral("u2")), QStringLiteral("other account"));
    drop(SignIn{QStringLiteral("https://elsewhere.test"), QStringLiteral("u1"), client()},
         QStringLiteral("other server"));

    importPass();

    EXPECT_TRUE(pendingIds().isEmpty());
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_FALSE(routes->stuck());
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
}

TEST_F(HandoffImportsTest, ADropOfAnEarlierClientOfThisAccountIsPlaced)
{
    serveChat(QStringLiteral("c"));
    // Only the client differs from the current sign-in. For a drop, account and server decide, so
    // it is placed without a question.
    drop(signIn(QStringLiteral("u1"), QStringLiteral("old-client")), QStringLiteral("Hi"), {},
         QStringLiteral("c"));
    importPass();
    EXPECT_EQ(draftText(QStringLiteral("c")), QStringLiteral("Hi"));
    EXPECT_TRUE(pendingIds().isEmpty());
}

TEST_F(HandoffImportsTest, OwnerlessDropsAreAskedAboutOneAtATime)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SharedDrop first =
        drop(std::nullopt, QStringLiteral("first"), {}, {}, {}, now.addSecs(-2));
    const SharedDrop second =
        drop(std::nullopt, QStringLiteral("second"), {}, {}, {}, now.addSecs(-1));
    drop(std::nullopt, QStringLiteral("third"), {}, {}, {}, now);
    // Becoming active starts a pass by itself, so importPass() is not needed here.
    routes->setActive(true);
    ASSERT_TRUE(waitUntil([&] { return routes->stuck().has_value(); }));
    EXPECT_EQ(routes->stuck()->drop.id, first.id);
    EXPECT_EQ(routes->stuck()->title, QStringLiteral("Shared item waiting"));
    EXPECT_EQ(routes->stuck()->message,
              QStringLiteral("\u201Cfirst\u201D arrived before this sign-in. Add it to a new chat "
                             "for ada@example.com?"));

    // Postponing moves on to the next drop but deletes nothing, which is why all three are still
    // pending below.
    routes->postpone();
    ASSERT_TRUE(
        waitUntil([&] { return routes->stuck() && routes->stuck()->drop.id == second.id; }));
    EXPECT_EQ(pendingIds().size(), 3);

    // The postponed one comes back once the window was inactive and active again.
    routes->discard();
    // With the first postponed and the second discarded, the question must now be about the third.
    ASSERT_TRUE(
        waitUntil([&] { return routes->stuck() && routes->stuck()->drop.id != second.id; }));
    EXPECT_NE(routes->stuck()->drop.id, first.id);
    // Dismissing closes the question and keeps the drop: of the three, only the discarded one is
    // missing from the count at the end.
    routes->dismiss();
    routes->setActive(false);
    EXPECT_TRUE(routes->later().isEmpty());
    routes->setActive(true);
    // With the list of postponed drops emptied, the oldest pending one is asked about first again.
    ASSERT_TRUE(waitUntil([&] { return routes->stuck() && routes->stuck()->drop.id == first.id; }));
    // "Discard" deleted the second without recording it as placed.
    EXPECT_EQ(pendingIds().size(), 2);
    EXPECT_TRUE(handoff.imported().isEmpty());
}

TEST_F(HandoffImportsTest, AddingToANewChatLeavesTheProjectOut)
{
    serveNewChat(QStringLiteral("new-1"));
    // The drop names a chat and a project. Adding it must use neither: a new chat is made, its
    // request has no projectId, and the text lands in the draft of new-1.
    drop(std::nullopt, QStringLiteral("Hi"), {}, QStringLiteral("old-chat"), QStringLiteral("p-1"));
    routes->setActive(true);
    ASSERT_TRUE(waitUntil([&] { return routes->stuck().has_value(); }));

    routes->assign();
    ASSERT_TRUE(waitUntil([&] { return !posts().isEmpty() && pendingIds().isEmpty(); }));
    EXPECT_FALSE(posts().first().json().contains(QStringLiteral("projectId")));
    EXPECT_EQ(draftText(QStringLiteral("new-1")), QStringLiteral("Hi"));
}

TEST_F(HandoffImportsTest, AddingWithoutAnOwnerOnlyClosesTheQuestion)
{
    drop(std::nullopt, QStringLiteral("Hi"));
    importPass();
    ASSERT_TRUE(routes->stuck());
    // The sign-in ends while the question is open, so there is no account left to give the drop
    // to. It must stay in the box without an owner, and the arrivals count must not move.
    handoff.signOut(true);
    const int arrivals = handoff.arrivals();
    routes->assign();
    EXPECT_FALSE(routes->stuck());
    EXPECT_EQ(handoff.arrivals(), arrivals);
    ASSERT_EQ(box().pending().size(), 1);
    EXPECT_FALSE(box().pending().first().owner);
}

// One server status and the reaction expected to it. In each case below exactly one of the three
// flags is set, so the test also proves that the other two reactions do not happen.
struct FailureCase
{
    const char* name;
    int status;
    bool asked;
    bool errorLine;
    bool expired;
};

class HandoffFailureTest : public HandoffImportsTest,
                           public testing::WithParamInterface<FailureCase>
{};

TEST_P(HandoffFailureTest, AFailedPlacingIsAskedAboutOrReported)
{
    const FailureCase& c = GetParam();
    vudi.on("GET", u"/api/chats/c",
            FakeReply::error(c.status, QStringLiteral("Server says no."), QStringLiteral("x")));
    drop(signIn(), QStringLiteral("Hi"), {}, QStringLiteral("c"));

    importPass();

    EXPECT_EQ(routes->stuck().has_value(), c.asked);
    if (c.asked) {
        EXPECT_EQ(routes->stuck()->title, QStringLiteral("Shared item not added"));
        EXPECT_EQ(routes->stuck()->message, QStringLiteral("Server says no."));
    }
    EXPECT_EQ(workspace->alerts().error().has_value(), c.errorLine);
    EXPECT_EQ(expiries, c.expired ? 1 : 0);
    // However the failure is reported, the drop is still in the box and nothing the person shared
    // is lost.
    EXPECT_EQ(pendingIds().size(), 1);
}

// A 404 leads to a question, 500 and 429 only to the error line of the workspace, and 401 to the
// end of the sign-in.
INSTANTIATE_TEST_SUITE_P(Statuses, HandoffFailureTest,
                         testing::Values(FailureCase{"notFound", 404, true, false, false},
                                         FailureCase{"serverError", 500, false, true, false},
                                         FailureCase{"tooMany", 429, false, true, false},
                                         FailureCase{"unauthorised", 401, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandoffImportsTest, NoQuestionWhileASheetIsUp)
{
    drop(std::nullopt, QStringLiteral("Hi"));
    routes->setModal(true);
    importPass();
    // stuck() holds the waiting drop even while a sheet is up; question() is what may be shown.
    // Closing the sheet brings the question out without another pass.
    EXPECT_TRUE(routes->stuck());
    EXPECT_FALSE(routes->question());
    routes->setModal(false);
    EXPECT_TRUE(routes->question());
}

TEST_F(HandoffImportsTest, AWindowOfAnotherSignInNeverImports)
{
    drop(std::nullopt, QStringLiteral("Hi"));
    const std::unique_ptr<Workspace> other = makeWorkspace(QStringLiteral("u2"));
    handoff.attach(*other);
    // Attaching another account empties the box of the drop that had no owner, so the second drop
    // below is the only one the pass could ask about.
    EXPECT_EQ(pendingIds().size(), 0);
    drop(std::nullopt, QStringLiteral("Hi again"));
    // The routes still belong to the workspace of the first account while the handoff now has u2,
    // so even a fresh drop without an owner raises no question.
    importPass();
    EXPECT_FALSE(routes->stuck());
}

TEST(HandoffContents, DescribesADropInOneLine)
{
    // Files win over text and are shown by the last part of their path. Text is put in quotes and
    // cut after 60 characters. A path of slashes alone has no name, which gives an empty
    // description without quotes.
    const struct
    {
        QStringList files;
        QString text;
        QString described;
    } cases[] = {
        {{QStringLiteral("0/report.pdf"), QStringLiteral("1/photo.jpg")},
         QStringLiteral("ignored"),
         QStringLiteral("report.pdf, photo.jpg")},
        {{}, QStringLiteral("Hello"), QStringLiteral("\u201CHello\u201D")},
        {{},
         QString(100, u'x'),
         QStringLiteral("\u201C") + QString(60, u'x') + QStringLiteral("\u201D")},
        {{QStringLiteral("//")}, QString(), QString()},
        // Characters as a person counts them: an emoji of two UTF-16 units, a letter with its
        // combining accent and a family of four joined people are one character each.
        {{},
         QStringLiteral("\U0001F600").repeated(70),
         QStringLiteral("\u201C") + QStringLiteral("\U0001F600").repeated(60) +
             QStringLiteral("\u201D")},
        {{},
         QStringLiteral("e\u0301").repeated(61),
         QStringLiteral("\u201C") + QStringLiteral("e\u0301").repeated(60) +
             QStringLiteral("\u201D")},
        {{},
         QString(59, u'x') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D"
                                            "\U0001F466!"),
         QStringLiteral("\u201C") + QString(59, u'x') +
             QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
                            "\u201D")},
    };
    for (const auto& c : cases) {
        SharedDrop drop = SharedDrop::make(c.text, c.files);
        EXPECT_EQ(HandoffRoutes::contents(drop), c.described) << c.described.toStdString();
    }
}

} // namespace HandoffImportsTestLocal
