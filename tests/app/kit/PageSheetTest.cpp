/*
 * Checks which server pages have a native screen, and how a sheet that shows a page closes and
 * passes on its result. A table covers the first question. The sheet tests share a log that the
 * callbacks append to, so both the calls and their order can be compared. One test drives
 * PageSheet directly; the others build a PageSheetWidget with a ScreenRegistry, two of them inside
 * a SheetHost whose visibility shows whether the sheet closed.
 */
#include "app/web/PageSheet.h"
#include "app/kit/HasNativeScreen.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/web/PageSheetWidget.h"
#include "app/web/WebPanelWidget.h"
#include "tests/app/WorkspaceFixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString taskID = QStringLiteral("0b0f5c3e-6a3c-4d57-9a59-1f1ad2d1e0a1");

struct NativeRow
{
    ServerPage page;
    bool native;
};

// Prints the kind as a number, which is what identifies a failing row, as the suite gives its
// cases no names.
void PrintTo(const NativeRow& row, std::ostream* out)
{
    *out << int(row.page.kind());
}

class HasNativeScreenTest : public testing::TestWithParam<NativeRow>
{};

using K = ServerPage::Kind;

} // namespace

TEST_P(HasNativeScreenTest, FollowsTheKindAlone)
{
    EXPECT_EQ(hasNativeScreen(GetParam().page), GetParam().native);
}

// The Profile row carries an id that is no UUID and still expects true, so the answer may not
// depend on the id. Chat and VodaChat are the two kinds expected to have no native screen.
INSTANTIATE_TEST_SUITE_P(
    Pages, HasNativeScreenTest,
    testing::Values(
        NativeRow{ServerPage(K::Agent, taskID), true},
        NativeRow{ServerPage(K::Profile, QStringLiteral("not-a-uuid")), true},
        NativeRow{ServerPage(K::Access, taskID), true},
        NativeRow{ServerPage(K::Task, taskID), true}, NativeRow{ServerPage(K::Coworker), true},
        NativeRow{ServerPage(K::Manage), true}, NativeRow{ServerPage(K::Skills), true},
        NativeRow{ServerPage(K::Inbox), true}, NativeRow{ServerPage(K::Attention), true},
        NativeRow{ServerPage(K::Updates), true}, NativeRow{ServerPage(K::Schedules), true},
        NativeRow{ServerPage(K::Voda), true}, NativeRow{ServerPage(K::Permissions), true},
        NativeRow{ServerPage(K::Chat, taskID), false},
        NativeRow{ServerPage(K::VodaChat, taskID), false},
        NativeRow{ServerPage(K::Project, taskID), true},
        NativeRow{ServerPage(K::Board, taskID), true},
        NativeRow{ServerPage(K::Continuous, taskID), true},
        NativeRow{ServerPage(K::Coordinator, taskID), true},
        NativeRow{ServerPage::group(taskID, taskID), true},
        NativeRow{ServerPage::settings(ServerPage::Preference::Git), true},
        NativeRow{ServerPage(K::Admin), true}, NativeRow{ServerPage(K::Research), true},
        NativeRow{ServerPage(K::Projects), true}, NativeRow{ServerPage(K::Files), true}));

namespace {

class PageSheetTest : public WorkspaceFixture
{
protected:
    // Every call in order: "dismiss", or "finish:" and the record's id ("none" for none).
    QStringList log;

    // The callback captures the fixture and writes to its log, so it must not be called after the
    // test has ended.
    PageSheet::Finish finish()
    {
        return [this](std::optional<Record> record) {
            log.append(QStringLiteral("finish:") +
                       (record ? record->id() : QStringLiteral("none")));
        };
    }
};

} // namespace

TEST_F(PageSheetTest, DoneOnlyClosesAndANativeFinishClosesFirst)
{
    // The dismiss callback is handed in here, so closing leaves its own entry in the log and its
    // place before the finish entry can be checked.
    PageSheet sheet(*workspace, ServerPage(K::Task, taskID), finish(),
                    [this] { log.append(QStringLiteral("dismiss")); });
    EXPECT_TRUE(sheet.native());
    sheet.done();
    EXPECT_EQ(log, QStringList{QStringLiteral("dismiss")});

    log.clear();
    sheet.nativeFinished(chatRecord(QStringLiteral("c1")));
    EXPECT_EQ(log, (QStringList{QStringLiteral("dismiss"), QStringLiteral("finish:c1")}));
    log.clear();
    sheet.nativeFinished(std::nullopt);
    EXPECT_EQ(log, (QStringList{QStringLiteral("dismiss"), QStringLiteral("finish:none")}));
}

TEST_F(PageSheetTest, ATaskPageShowsTheRegisteredScreenUnderDone)
{
    ScreenRegistry registry;
    // Stays empty until the registry calls the factory, so a value here proves that the registered
    // screen was built. The copy also lets the test call the request's finish later, as the screen
    // would.
    std::optional<PageRequest> given;
    registry.addScreen<PageRequest>(PageRequest::screen(),
                                    [&given](const PageRequest& request, QWidget* parent) {
                                        given.emplace(request);
                                        return new QLabel(QStringLiteral("task screen"), parent);
                                    });
    QWidget window;
    auto* content =
        new PageSheetWidget(*workspace, registry, ServerPage(K::Task, taskID), finish());
    // Declared after its parent window so that it is destroyed first; in the other order the
    // window would delete a child that lives on the stack.
    SheetHost host(content, QString(), &window);
    host.show();

    ASSERT_TRUE(given);
    EXPECT_EQ(given->page, ServerPage(K::Task, taskID));
    EXPECT_EQ(&given->workspace, workspace.get());
    EXPECT_TRUE(content->findChild<QPushButton*>(QStringLiteral("page-sheet-done")));
    EXPECT_FALSE(content->findChild<WebPanelWidget*>());

    // The native screen finishing: the sheet closes, then the record goes on.
    given->finish(chatRecord(QStringLiteral("c9")));
    // PageSheetWidget is given no dismiss callback, so closing shows in the host's visibility and
    // the log holds the finish entry alone.
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(log, QStringList{QStringLiteral("finish:c9")});
}

TEST_F(PageSheetTest, DoneClosesTheNativeSheetWithoutFinishing)
{
    ScreenRegistry registry;
    QWidget window;
    auto* content = new PageSheetWidget(*workspace, registry, ServerPage(K::Schedules), finish());
    SheetHost host(content, QString(), &window);
    host.show();
    // Nothing registered yet: the placeholder stands in.
    EXPECT_TRUE(content->findChild<QLabel*>(QStringLiteral("screen-placeholder")));
    content->findChild<QPushButton*>(QStringLiteral("page-sheet-done"))->click();
    EXPECT_FALSE(host.isVisible());
    // An empty log means finish was not called at all, not even with an empty record, which would
    // have logged "finish:none".
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(PageSheetTest, AConversationPageShowsTheWebPanelOnly)
{
    ScreenRegistry registry;
    // Needs no host or window: the children are looked up right after construction, without the
    // widget being shown.
    PageSheetWidget content(*workspace, registry, ServerPage(K::Chat, taskID), finish());
    EXPECT_TRUE(content.findChild<WebPanelWidget*>());
    EXPECT_FALSE(content.findChild<QPushButton*>(QStringLiteral("page-sheet-done")));
    EXPECT_FALSE(content.findChild<QLabel*>(QStringLiteral("screen-placeholder")));
}
