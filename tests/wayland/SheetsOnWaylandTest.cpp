#include "app/shell/AccountView.h"
#include "app/shell/VelquarinVodaApp.h"
#include "app/workspace/Workspace.h"
#include "tests/app/AccountFixture.h"
#include "tests/app/SignedInLists.h"
#include "tests/wayland/WaylandFixture.h"

#include <QGuiApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The application's windows made in this test program, which is itself a client of the
// compositor, signed in to the fake server; the keys come from the compositor's seat.
class SheetsOnWaylandTest : public AccountFixture
{
protected:
    SheetsOnWaylandTest() : app(services(), thisMacServices()) {}

    void SetUp() override
    {
        expectCompositor(seat);
        ASSERT_EQ(QGuiApplication::platformName(), u"wayland"_s);
    }

    Seat seat;
    VelquarinVodaApp app;
};

// At scale 2 a 1500 by 1120 output has 560 logical pixels of height: room for the main window,
// not for a standard sheet with a title bar above and below as the compositor centres it.
TEST_F(SheetsOnWaylandTest, ASheetIsNamedAfterItsPageAndFitsASmallOutputWithItsTitleBar)
{
    ASSERT_TRUE(Compositor::command(u"output HEADLESS-1 resolution 1500x1120 scale 2"_s));
    const QRect output = Compositor::output();
    ASSERT_EQ(output.height(), 560);
    serveSignedInLists(server);
    app.start();
    signIn(app.root().session());
    const qint64 pid = QCoreApplication::applicationPid();
    ASSERT_TRUE(Compositor::awaitWindow([pid](const CompositorWindow& shown) {
        return shown.pid == pid && shown.title == u"Velquarin Voda"_s && shown.focused;
    }));

    seat.press(u"ctrl+shift+n"_s);
    // The sheet takes the keyboard, so Escape goes to it.
    const std::optional<CompositorWindow> sheet =
        Compositor::awaitWindow([](const CompositorWindow& shown) {
            return shown.title == u"New chat"_s && shown.focused;
        });
    ASSERT_TRUE(sheet) << "no sheet named after its page";
    EXPECT_TRUE(sheet->floating);
    EXPECT_TRUE(output.contains(sheet->outer))
        << sheet->outer.y() << "+" << sheet->outer.height() << " on " << output.height();
    Compositor::screenshot(u"wayland-sheet-at-scale-2"_s);

    seat.press(u"Escape"_s);
    EXPECT_TRUE(waitUntil(
        [] {
            return !Compositor::window(
                [](const CompositorWindow& shown) { return shown.title == u"New chat"_s; });
        },
        60'000));
    EXPECT_TRUE(Compositor::command(u"output HEADLESS-1 resolution 1400x900 scale 1"_s));
}

} // namespace
