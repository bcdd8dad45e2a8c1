#include "app/kit/Contrast.h"
#include "app/window/ClientViewWidget.h"
#include "app/workspace/OpenChat.h"
#include "app/workspace/Workspace.h"
#include "tests/app/SignedInLists.h"
#include "tests/app/window/MainWindowFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <functional>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace SymbolContrastTestLocal {

namespace {

// What non-text graphics keep against what they are drawn on.
constexpr double graphicsContrast = 3.0;

QJsonObject chat(const QString& id, const QString& title)
{
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"status"_s, u"idle"_s},
            {u"lastMessageAt"_s, u"2026-03-02"_s}};
}

// The strongest contrast a pixel of `drawn` has with the same pixel of `bare`, where they
// differ: how far the icon stands out from what it is drawn on. 1 when it draws nothing.
double strongestAdded(const QImage& drawn, const QImage& bare)
{
    double strongest = 1;
    for (int y = 0; y < std::min(drawn.height(), bare.height()); ++y)
        for (int x = 0; x < std::min(drawn.width(), bare.width()); ++x)
            if (drawn.pixel(x, y) != bare.pixel(x, y))
                strongest = std::max(
                    strongest, Contrast::ratio(drawn.pixelColor(x, y), bare.pixelColor(x, y)));
    return strongest;
}

// An icon of the same size that draws nothing, so the layout stays as it is.
QIcon blank(const QSize& size)
{
    QPixmap nothing(size);
    nothing.fill(Qt::transparent);
    return QIcon(nothing);
}

// One control's icon, as it is drawn in the window now.
struct Drawn
{
    // The window that shows the icon, grabbed with it and with a blank one of its size in its
    // place: the control is drawn over what lies behind it there.
    QWidget* shownIn;
    std::function<void(bool)> showIcon;
    // Enables or disables the control; nothing for an icon that is never disabled.
    std::function<void(bool)> enable = {};
    bool enabled = true;
};

double contrastOf(const Drawn& drawn)
{
    const QImage with = drawn.shownIn->grab().toImage();
    drawn.showIcon(false);
    const QImage without = drawn.shownIn->grab().toImage();
    drawn.showIcon(true);
    return strongestAdded(with, without);
}

Drawn drawnOn(QAbstractButton& button)
{
    const QIcon icon = button.icon();
    const QIcon none = blank(button.iconSize());
    return {button.window(),
            [&button, icon, none](bool shown) { button.setIcon(shown ? icon : none); },
            [&button](bool on) { button.setEnabled(on); }, button.isEnabled()};
}

Drawn drawnOn(QLabel& label)
{
    const QPixmap shown = label.pixmap();
    QPixmap none(shown.size());
    none.setDevicePixelRatio(shown.devicePixelRatio());
    none.fill(Qt::transparent);
    return {label.window(), [&label, shown, none](bool on) {
                label.setPixmap(on ? shown : none);
            }};
}

Drawn drawnOn(QMenu& menu, QAction& action)
{
    const QIcon icon = action.icon();
    const int side = menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu);
    const QIcon none = blank(QSize(side, side));
    return {&menu, [&action, icon, none](bool shown) { action.setIcon(shown ? icon : none); },
            [&action](bool on) { action.setEnabled(on); }, action.isEnabled()};
}

} // namespace

// The signed-in window with two chats, the first of them open, as the person switches the
// appearance in Tools.
class SymbolContrastTest : public MainWindowFixture
{
protected:
    SymbolContrastTest()
    {
        serveSignedInLists(server, QJsonArray{chat(u"c1"_s, u"Plan the trip"_s),
                                              chat(u"c2"_s, u"Pack the bags"_s)});
        server.on("GET", u"/api/chats/c1",
                  FakeReply::json(200, QJsonObject{{u"chat"_s, chat(u"c1"_s, u"Plan the trip"_s)},
                                                   {u"messages"_s, QJsonArray()}}));
        server.websocket(u"/api/ws");
    }

    QListWidget& chats() const { return find<QListWidget>(u"chat-list"_s); }

    QLabel& chatSymbol(int row) const
    {
        auto* found = chats().itemWidget(chats().item(row))->findChild<QLabel*>(u"chat-kind"_s);
        if (!found)
            throw std::runtime_error("the row shows no chat symbol");
        return *found;
    }

    // Opens Tools, chooses the scheme on its Appearance page and comes back to the Tools list.
    void chooseInTools(const QString& scheme)
    {
        find<QAbstractButton>(u"open-tools"_s).click();
        ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
        sheet()->findChild<QAbstractButton*>(u"settings-appearance"_s)->click();
        sheet()->findChild<QAbstractButton*>(u"appearance-"_s + scheme)->click();
    }

    QWidget* sheet() const { return mainWindow().findChild<ClientViewWidget*>()->sheetHost(); }
    template <typename T = QWidget> T& inSheet(const QString& name) const
    {
        auto* found = sheet()->findChild<T*>(name);
        if (!found)
            throw std::runtime_error("no widget named " + name.toStdString() + " in the sheet");
        return *found;
    }

    // Each icon is measured as it is drawn now: it stands out from its ground at the least
    // ratio for graphics, and disabled visibly less, though it still shows.
    static void expectReadable(const QString& use, const Drawn& drawn)
    {
        SCOPED_TRACE(use.toStdString());
        if (drawn.enable)
            drawn.enable(true);
        const double enabled = contrastOf(drawn);
        EXPECT_GE(enabled, graphicsContrast);
        if (!drawn.enable)
            return;
        drawn.enable(false);
        const double disabled = contrastOf(drawn);
        drawn.enable(drawn.enabled);
        EXPECT_LT(disabled, enabled / 2) << disabled << " against " << enabled;
        EXPECT_GT(disabled, 1.0);
    }
};

// Dark, then light, then dark again: the icons made in one scheme are drawn in the other, on the
// window, in the Tools sheet, in a menu and on the selected row.
TEST_F(SymbolContrastTest, EveryKindOfIconStandsOutInTheSchemeItIsDrawnIn)
{
    ASSERT_NO_THROW(signInAndActivate([&] { return chats().count() == 2; }));
    auto& client = *mainWindow().findChild<ClientViewWidget*>();
    client.view().workspace().openChat().select(u"c1"_s);
    ASSERT_TRUE(waitUntil(
        [&] { return chats().item(0)->isSelected() && find(u"conversation-view"_s).isVisible(); }));
    auto& menu = find<QMenu>(u"account-entries"_s);
    QAction& settings = *menu.findChild<QAction*>(u"account-settings"_s);

    for (const QString& scheme : {u"dark"_s, u"light"_s, u"dark"_s}) {
        SCOPED_TRACE(scheme.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseInTools(scheme));
        expectReadable(u"the Tools page's back button"_s,
                       drawnOn(inSheet<QAbstractButton>(u"tools-back"_s)));
        inSheet<QAbstractButton>(u"tools-back"_s).click();
        expectReadable(u"a row of the Tools list"_s,
                       drawnOn(inSheet<QAbstractButton>(u"settings-appearance"_s)));
        inSheet<QAbstractButton>(u"tools-done"_s).click();
        ASSERT_TRUE(waitUntil([&] { return !sheet(); }));

        expectReadable(u"All chats"_s, drawnOn(find<QAbstractButton>(u"show-all"_s)));
        expectReadable(u"Tools"_s, drawnOn(find<QAbstractButton>(u"open-tools"_s)));
        expectReadable(u"New chat"_s, drawnOn(find<QToolButton>(u"new-chat"_s)));
        expectReadable(u"the open chat's symbol on its selected row"_s, drawnOn(chatSymbol(0)));
        expectReadable(u"another chat's symbol"_s, drawnOn(chatSymbol(1)));
        expectReadable(u"the Send arrow"_s, drawnOn(find<QAbstractButton>(u"send-message"_s)));
        menu.popup(mainWindow().mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
        expectReadable(u"Account settings in the account menu"_s, drawnOn(menu, settings));
        menu.hide();
        saveScreenshot(mainWindow(), u"symbols-"_s + scheme);
    }
}

} // namespace SymbolContrastTestLocal
