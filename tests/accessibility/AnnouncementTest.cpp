#include "app/conversation/posts/PostViewWidget.h"
#include "tests/app/conversation/screen/ConversationWidgetFixture.h"
#include "tests/support/HeardEvents.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace AnnouncementTestLocal {

namespace {

// What a screen reader is told of the conversation as an answer streams in and ends.
class AnnouncementTest : public ConversationWidgetFixture
{};

} // namespace

TEST_F(AnnouncementTest, AFinishedAnswerIsAnnouncedOnceAsAWhole)
{
    showHistory(QJsonArray{
        ScreenRecords::entry(QStringLiteral("user"), QStringLiteral("How do I deploy?"), 1)});
    show(chat());
    HeardEvents heard;
    ASSERT_TRUE(heard.active()) << "the accessibility bridge is off";
    startAnswer();
    for (const QString& word :
         {QStringLiteral("Run "), QStringLiteral("the "), QStringLiteral("build, "),
          QStringLiteral("then "), QStringLiteral("copy "), QStringLiteral("it.")}) {
        streamWords(word);
        settle();
    }
    const auto said = [&] {
        QStringList texts;
        for (QAccessible::Event type : {QAccessible::TextInserted, QAccessible::TextUpdated,
                                        QAccessible::TextRemoved, QAccessible::Alert})
            for (const HeardEvents::Event& event : heard.of(type))
                texts.append(event.text);
        return texts;
    };
    EXPECT_EQ(said(), QStringList()) << "no word as it streams in";

    endAnswer(QStringLiteral("Run the build, then copy it."));
    const QList<HeardEvents::Event> whole = heard.of(QAccessible::TextInserted);
    ASSERT_EQ(said().size(), 1);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.first().text, QStringLiteral("Run the build, then copy it."));
    QAccessibleInterface* post = QAccessible::queryAccessibleInterface(whole.first().object);
    ASSERT_TRUE(post && post->textInterface());
    EXPECT_EQ(post->textInterface()->text(0, -1), QStringLiteral("Run the build, then copy it."));

    // The conversation loaded again from the history, the answer included, is not told again.
    heard.clear();
    showHistory(QJsonArray{
        ScreenRecords::entry(QStringLiteral("user"), QStringLiteral("How do I deploy?"), 1),
        ScreenRecords::entry(QStringLiteral("assistant"),
                             QStringLiteral("Run the build, then copy it."), 900000)});
    settle();
    EXPECT_EQ(said(), QStringList());
}

} // namespace AnnouncementTestLocal
