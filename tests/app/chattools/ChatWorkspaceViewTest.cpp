/*
 * Checks that a ChatWorkspaceView built from a chat's JSON record takes its title, file link and
 * server page from the chat's mode and execution kind. A device execution gives the session title,
 * session files and the VodaChat page; in the other cases the mode alone decides whether workspace
 * files are linked.
 */
#include "app/chattools/ChatWorkspaceView.h"
#include "tests/app/chattools/ChatToolsFixture.h"

namespace ChatWorkspaceViewTestLocal {

TEST(ChatWorkspaceViewTest, TheKindOfChatChoosesTitleFilesAndPage)
{
    struct Case
    {
        const char* name;
        const char* chat;
        QString title;
        ChatWorkspaceView::FileLink link;
        ServerPage::Kind page;
    };
    const Case cases[] = {
        {"a Voda session in agent mode", R"({"mode": "agent", "execution": {"kind": "device"}})",
         u"Voda session"_s, ChatWorkspaceView::FileLink::sessionFiles, ServerPage::Kind::VodaChat},
        {"an agent chat", R"({"mode": "agent"})", u"Workspace and tools"_s,
         ChatWorkspaceView::FileLink::workspaceFiles, ServerPage::Kind::Chat},
        {"a plain chat", R"({"mode": "chat"})", u"Workspace and tools"_s,
         ChatWorkspaceView::FileLink::none, ServerPage::Kind::Chat},
        {"a server execution", R"({"mode": "agent", "execution": {"kind": "server"}})",
         u"Workspace and tools"_s, ChatWorkspaceView::FileLink::workspaceFiles,
         ServerPage::Kind::Chat},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QJsonObject chat = fields(test.chat);
        // The table leaves the id out, and page().ids() must hold exactly this one, so it goes in
        // before the Record is built.
        chat.insert(u"id"_s, chatId);
        const ChatWorkspaceView view{Record(chat)};
        EXPECT_EQ(view.title(), test.title);
        EXPECT_EQ(view.fileLink(), test.link);
        EXPECT_EQ(view.page().kind(), test.page);
        EXPECT_EQ(view.page().ids(), QStringList({chatId}));
    }
}

} // namespace ChatWorkspaceViewTestLocal
