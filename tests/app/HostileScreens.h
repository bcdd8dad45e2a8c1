#pragma once

#include "app/kit/ScreenRegistry.h"
#include "app/window/ClientViewWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/HostileServer.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class ConversationViewWidget;
class SheetHost;
class QWidget;

// The main window of an account on a server whose every record is untidy (HostileServer), with
// every area's screens registered, at the size the application opens it; and every screen a
// person reaches from it, as steps that each open one screen, so that any check looks at the
// same screens: visit() hands each to the check once it has loaded.
class HostileScreens : public WorkspaceFixture
{
public:
    // One screen and the way to it from the main window: `open` shows it and gives the window
    // it is shown in (a sheet, or the main window itself); null when the way is not there.
    struct Screen
    {
        QString name;
        std::function<QWidget*()> open;
        // Whether the rows it shows are followed (not for another view of a screen already
        // followed).
        bool followsRows = true;
    };
    // A check of one shown screen.
    using Look = std::function<void(const QString& name, QWidget& window)>;

protected:
    explicit HostileScreens(HostileServer::Lists lists = HostileServer::Lists::filled);
    ~HostileScreens() override;

    // The main window, with its sidebar and menus, and the conversation at each of its posts.
    QList<Screen> mainWindow();
    // Every sheet the main window opens by name.
    QList<Screen> windowSheets();
    // The Tools sheet and every page its rows open.
    QList<Screen> toolsRows();
    // Every kind of server page.
    QList<Screen> serverPages();
    // The conversation's sheets.
    QList<Screen> conversationSheets();
    // Pages that a first page leads to by a button of its own rather than by a row: a
    // coworker's skill and routines, the review's files, a library file's page.
    QList<Screen> linkedPages();

    // Opens each of `screens` in turn and hands it to `look` once loaded; then, one of each
    // kind, every row of it that leads on (a link row or a row button), handing what that opens
    // (a page on its stack, a sheet or a question) to `look`; then closes it.
    void visit(const QList<Screen>& screens, const Look& look);

    // Lets the screens ask for what they show and draw the answers: until no request is under
    // way and none has been asked for a while.
    void awaitLoaded();
    // The sheet no other open sheet is over.
    static SheetHost* topSheet();
    static QList<SheetHost*> openSheets();
    static void closeSheets();

    HostileServer server;
    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;

private:
    // The conversation of the untidy server's first chat, with its history.
    ConversationViewWidget* conversation();
    void followRows(const QString& name, QWidget& shown, const Look& look);
    // The window `open` showed: the sheet it opened, else `shown`.
    QWidget* opened(const QList<SheetHost*>& before, QWidget* shown);
};
