/*
 * Draws the window of a ClientView and puts up its dialogs. What the user does goes to the view,
 * and the view's signals come back to the show methods, which compare the state with what is on
 * screen and bring the widgets in line. The phase goes the other way: show, hide and application
 * state events reach followWindow(), which sets it on the view. Each kind of dialog has one
 * pointer, which tells whether it is up. Dialogs report back through signals, so closing one can
 * lead straight into a show method again, and the order of clearing pointers and calling the view
 * matters.
 */
#include "app/window/ClientViewWidget.h"

#include "app/conversation/ConversationViewWidget.h"
#include "app/kit/Confirmation.h"
#include "app/kit/Look.h"
#include "app/kit/PlainAction.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"
#include "app/window/ChatFormWidget.h"
#include "app/window/NoticeBarWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/SidebarWidget.h"
#include "app/window/WindowAttachment.h"
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "platform/SystemNetworkPath.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hidden and suspended both count as background. The return after the switch also covers a state
// outside these four.
ClientView::Phase phaseOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return ClientView::Phase::active;
    case Qt::ApplicationInactive:
        return ClientView::Phase::inactive;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        break;
    }
    return ClientView::Phase::background;
}

QToolButton* toolButton(const QString& text, const QString& symbolName, const QString& name,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(symbol(symbolName));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The constructor for a window that follows the real application and network. The one it delegates
// to neither follows the application's state nor starts the view, which leaves phase and start to
// its caller.
ClientViewWidget::ClientViewWidget(Workspace& workspace, Root root, const ScreenRegistry& screens,
                                   QWidget* parent)
    : ClientViewWidget(workspace, std::move(root), std::make_unique<SystemNetworkPath>(), screens,
                       parent)
{
    m_followsWindow = true;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ClientViewWidget::followWindow);
    // Comes before start(), so that the first keys are built from the real phase. The widget is
    // not visible yet, so that is background, and the work of the active phase begins with the
    // first show event.
    followWindow();
    m_view->start();
}

ClientViewWidget::ClientViewWidget(Workspace& workspace, Root root,
                                   std::unique_ptr<NetworkPath> path, const ScreenRegistry& screens,
                                   QWidget* parent)
    : QWidget(parent), m_screens(screens)
{
    // The view is a child of this widget and goes with it, which is why the dialogs' callbacks
    // hold it weakly.
    m_view = new ClientView(workspace, std::move(root.takeIncoming), std::move(root.logout),
                            std::move(path), std::move(root.openWindow), this);
    build();
    // Runs after build(), so an attachment finds the finished toolbar, sidebar and detail pane. A
    // registered name with an empty function is passed over.
    for (const QString& name : screens.names<WindowAttachment>())
        if (const WindowAttachment* attach = screens.find<WindowAttachment>(name);
            attach && *attach)
            (*attach)(*m_view, *this);
}

void ClientViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followWindow();
}

void ClientViewWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followWindow();
}

void ClientViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width may have crossed bothColumns, the limit below which only one column fits.
    showColumns();
}

void ClientViewWidget::followWindow()
{
    // Set only by the constructor that follows the application; otherwise show and hide events
    // leave the phase alone.
    if (!m_followsWindow)
        return;
    // Closing the main window only hides it, and minimising hides what it shows: either way
    // nobody sees the window, whatever else of the application is active.
    const bool seen = isVisible() && !window()->isMinimized();
    const ClientView::Phase phase =
        seen ? phaseOf(QGuiApplication::applicationState()) : ClientView::Phase::background;
    // A window leaves the screen through the inactive phase, which saves the drafts.
    if (phase == ClientView::Phase::background && m_view->phase() == ClientView::Phase::active)
        m_view->setPhase(ClientView::Phase::inactive);
    // An equal phase is ignored by the view, so repeated events do no harm. An active window that
    // is minimised goes through here as inactive, then background, and rekey() runs for each.
    m_view->setPhase(phase);
}

// A wide window shows both columns and hides the back button whatever the view's column is. The
// column is still kept, so a window made narrow shows the one chosen last.
void ClientViewWidget::showColumns()
{
    const bool collapsed = width() < bothColumns;
    const bool detail = m_view->column() == ClientView::Column::detail;
    m_sidebar->setVisible(!collapsed || !detail);
    m_detail->setVisible(!collapsed || detail);
    m_back->setVisible(collapsed && detail);
}

// Makes the widgets first, then connects the signals, and last calls the show methods once for the
// state that was there before the connections. m_back, m_sidebar and m_detail must exist by then,
// as showColumns() uses all three without a check.
void ClientViewWidget::build()
{
    Workspace& workspace = m_view->workspace();
    setObjectName(QStringLiteral("client-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    auto* tools = new QHBoxLayout(bar);
    tools->setContentsMargins(12, 6, 12, 6);
    auto* back = toolButton(QStringLiteral("Chats"), QStringLiteral("chevron.left"),
                            QStringLiteral("show-sidebar"), bar);
    connect(back, &QToolButton::clicked, m_view,
            [view = m_view] { view->setColumn(ClientView::Column::sidebar); });
    m_back = back;
    tools->addWidget(back);
    auto* product = new QLabel(QStringLiteral("Velquarin"), bar);
    product->setObjectName(QStringLiteral("sidebar-title"));
    product->setFont(Look::scaled(font(), 1.15, QFont::DemiBold));
    tools->addWidget(product);
    tools->addStretch(1);

    auto* account = toolButton(QStringLiteral("Account"), QStringLiteral("person.crop.circle"),
                               QStringLiteral("account-menu"), bar);
    account->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(account);
    menu->setObjectName(QStringLiteral("account-entries"));
    QAction* email = addPlainAction(*menu, workspace.account().text(QStringLiteral("email")));
    email->setObjectName(QStringLiteral("account-email"));
    // Here to be read, not chosen, like the server below it.
    email->setEnabled(false);
    QAction* server = menu->addAction(workspace.api().origin().url().toString(QUrl::FullyEncoded));
    server->setObjectName(QStringLiteral("account-server"));
    server->setEnabled(false);
    menu->addSeparator();
    const auto entry = [menu](const QString& text, const QString& symbolName, const char* name) {
        QAction* action = menu->addAction(symbol(symbolName), text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // A local copy, so that the lambdas capture the view's pointer and not this widget. The view
    // is also the receiver of these connections, which therefore end with it.
    ClientView* view = m_view;
    // The same sheet as for an incoming link, here with an empty address.
    connect(entry(QStringLiteral("Open link"), QStringLiteral("link"), "open-link"),
            &QAction::triggered, view, [view] { view->setSheet(Sheet::openLink(QString())); });
    connect(
        entry(QStringLiteral("Account settings"), QStringLiteral("gearshape"), "account-settings"),
        &QAction::triggered, view,
        [view] { view->setSheet(Sheet(QStringLiteral("preferences"))); });
    connect(entry(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), "refresh"),
            &QAction::triggered, view, &ClientView::refresh);
    connect(entry(QStringLiteral("New project"), QStringLiteral("folder.badge.plus"),
                  "menu-new-project"),
            &QAction::triggered, view,
            [view] { view->setSheet(Sheet(QStringLiteral("project"))); });
    connect(entry(QStringLiteral("Manage projects"), QStringLiteral("person.2"),
                  "menu-manage-projects"),
            &QAction::triggered, view,
            [view] { view->setSheet(Sheet(QStringLiteral("projects"))); });
    // Only asks; the sign-out itself waits for the answer to showLogoutPrompt().
    connect(entry(QStringLiteral("Sign out"), QStringLiteral("rectangle.portrait.and.arrow.right"),
                  "sign-out"),
            &QAction::triggered, view, [view] { view->setLogoutPrompt(true); });
    account->setMenu(menu);
    tools->addWidget(account);

    // One action serves both the shortcut and the button, so its text, icon and single connection
    // are set once.
    auto* newChat =
        new QAction(symbol(QStringLiteral("square.and.pencil")), QStringLiteral("New chat"), this);
    newChat->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    newChat->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only through a widget that holds its action. Held by this widget, it works
    // anywhere in the same window.
    addAction(newChat);
    auto* newChatButton = new QToolButton(bar);
    newChatButton->setObjectName(QStringLiteral("new-chat"));
    newChatButton->setDefaultAction(newChat);
    newChatButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newChatButton->setAutoRaise(true);
    tools->addWidget(newChatButton);
    connect(newChat, &QAction::triggered, view, &ClientView::newChat);
    layout->addWidget(bar);

    auto* notice = new NoticeBarWidget(*m_view, this);
    layout->addWidget(notice, 0, Qt::AlignHCenter);

    auto* split = new QSplitter(this);
    split->setChildrenCollapsible(false);
    auto* sidebar = new SidebarWidget(*m_view, split);
    // The column's widths are in points: a desktop that draws its text larger (a higher font
    // DPI) gets a wider column, not a clipped one.
    const qreal points = qMax(1.0, sidebar->logicalDpiX() / 96.0);
    sidebar->setMinimumWidth(qRound(245 * points));
    sidebar->setMaximumWidth(qRound(410 * points));
    m_sidebar = sidebar;
    m_detail = new QStackedWidget(split);
    // Made after m_detail, which is its parent.
    m_placeholder = placeholder();
    m_detail->addWidget(m_placeholder);
    split->addWidget(sidebar);
    split->addWidget(m_detail);
    // Extra width goes to the detail pane, and the sidebar keeps its size when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({qRound(300 * points), 740});
    layout->addWidget(split, 1);

    connect(m_view, &ClientView::sheetChanged, this, &ClientViewWidget::showSheet);
    connect(m_view, &ClientView::logoutPromptChanged, this, &ClientViewWidget::showLogoutPrompt);
    connect(m_view, &ClientView::deletionChanged, this, &ClientViewWidget::showDeletion);
    connect(&workspace.alerts(), &Alerts::changed, this, [this](Alerts::Changes changes) {
        if (changes & Alerts::Error)
            showError();
    });
    connect(&workspace.chatList(), &ChatList::changed, this, [this](ChatList::Changes changes) {
        // A change of the list matters to the pane as well: the selected chat may only now have
        // been listed, or have just left the list.
        if (changes & ChatList::Chats)
            showDetail();
    });
    connect(&workspace.openChat(), &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        if (changes & OpenChat::Selected)
            showDetail();
    });
    connect(m_view, &ClientView::columnChanged, this, &ClientViewWidget::showColumns);
    // With one column shown, a chat chosen in the list is opened in place of the list.
    connect(&workspace.openChat(), &OpenChat::changed, this, [this](OpenChat::Changes changes) {
        // A selection that is cleared does not turn the column, so the list stays in view.
        if ((changes & OpenChat::Selected) && width() < bothColumns &&
            m_view->workspace().openChat().selected())
            m_view->setColumn(ClientView::Column::detail);
    });
    // Only the text of the entry changes; the menu is not built again.
    connect(&workspace, &Workspace::accountChanged, this, [email, &workspace] {
        setPlainText(*email, workspace.account().text(QStringLiteral("email")));
    });
    showDetail();
    showError();
    showColumns();
}

QWidget* ClientViewWidget::placeholder()
{
    auto* page = new QWidget(m_detail);
    page->setObjectName(QStringLiteral("choose-chat"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* icon = new QLabel(page);
    showSymbol(*icon, QStringLiteral("bubble.left.and.bubble.right"), 44);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Choose a chat"), page);
    title->setFont(Look::scaled(font(), 1.4, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* text =
        new QLabel(QStringLiteral("Continue a conversation or start one from the sidebar."), page);
    Look::makeSecondary(*text);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// Shows the selected chat, or the placeholder when nothing is selected or the selected id is not
// among the listed chats. Each conversation screen is made for one chat and replaced when another
// is shown.
void ClientViewWidget::showDetail()
{
    const Workspace& workspace = m_view->workspace();
    QString shown;
    if (const std::optional<QString>& selected = workspace.openChat().selected())
        for (const Record& chat : workspace.chatList().chats())
            if (chat.id() == *selected) {
                shown = chat.id();
                break;
            }
    // Keeps the screen through the many list changes that leave the chat the same; building it
    // anew each time would lose what the person is doing in it.
    if (m_screen && shown == m_screenChat)
        return;
    if (m_screen) {
        // Out of the stack at once but deleted later, as this can run inside a signal that began
        // in the old screen.
        m_detail->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    m_screenChat = shown;
    if (shown.isEmpty()) {
        m_detail->setCurrentWidget(m_placeholder);
        return;
    }
    auto* screen = new ConversationViewWidget(m_view->workspace(), m_view->sheets(), shown,
                                              m_screens, m_detail);
    // This form goes up directly and not as the view's sheet. Its answer only updates the list,
    // without finish(), so the selection and the narrowing stay as they are.
    connect(screen, &ConversationViewWidget::settingsRequested, this, [this](const Record& chat) {
        Workspace& workspace = m_view->workspace();
        ChatFormWidget::present(
            workspace, chat.text(QStringLiteral("projectId")), chat, false,
            [&workspace](std::optional<Record> answer) {
                if (answer)
                    workspace.chatList().update(*answer);
            },
            QSize(500, 470), this);
    });
    m_screen = screen;
    m_detail->addWidget(m_screen);
    m_detail->setCurrentWidget(m_screen);
}

// Brings the sheet's host in line with the view: the same id keeps the host, another id replaces
// it, and no sheet takes it down.
void ClientViewWidget::showSheet()
{
    const std::optional<Sheet>& sheet = m_view->sheet();
    const QString id = sheet ? sheet->id() : QString();
    // sheetChanged also comes for new content under the same id; the host stays then, with
    // whatever has been entered in it.
    if (m_host && sheet && id == m_hostId)
        return;
    if (m_host) {
        // The host is going; its closing must not clear the sheet that replaces it.
        SheetHost* old = m_host;
        m_host = nullptr;
        old->dismiss();
    }
    if (!sheet)
        return;
    QWidget* content = sheetContent(*sheet);
    m_hostId = id;
    m_host = SheetHost::present(content, QString(), this, SheetHost::standard());
    // Closing goes through the view and not straight to the host: closeSheet() clears the sheet,
    // and sheetChanged then brings showSheet() to dismiss the host.
    m_host->setCloser([view = QPointer<ClientView>(m_view)] {
        if (view)
            view->closeSheet();
    });
    SheetHost* host = m_host;
    // The captured host tells two endings apart. When the person closes the dialog it is still
    // m_host, so the view's sheet is cleared. When showSheet() dismisses it, m_host is already
    // null and nothing more happens.
    connect(host, &QDialog::finished, m_view, [this, host] {
        if (m_host == host) {
            // Cleared before setSheet(), which comes back into showSheet() and may at once put up
            // a sheet for a waiting link.
            m_host = nullptr;
            m_view->setSheet(std::nullopt);
        }
    });
}

// Makes the screen registered for the sheet's kind and gives it its ways back to the view. Each
// callback tests its weak pointer, so a screen that answers after the view has gone does nothing.
// The screen is made without a parent and handed to the host by showSheet().
QWidget* ClientViewWidget::sheetContent(const Sheet& sheet)
{
    const QPointer<ClientView> view = m_view;
    const SheetRequest request{m_view->workspace(),
                               m_screens,
                               sheet,
                               [view](std::optional<Record> record) {
                                   if (view)
                                       view->finish(std::move(record));
                               },
                               [view] {
                                   if (view)
                                       view->closeSheet();
                               },
                               [view](const QString& device) {
                                   if (view)
                                       view->viewSessions(device);
                               },
                               [view] {
                                   return view && view->modal();
                               }};
    return m_screens.make(sheet.kind(), request, nullptr);
}

void ClientViewWidget::showLogoutPrompt()
{
    // The signal also comes when the prompt is withdrawn, and that needs no box. A box already
    // open is not doubled.
    if (!m_view->logoutPrompt() || m_logoutAlert)
        return;
    const Confirmation question = confirmation(
        QStringLiteral("sign-out-question"), QStringLiteral("Sign out of this account?"),
        QStringLiteral("Local drafts will be cleared. Connected computers stay signed in."),
        QStringLiteral("Sign out"), QStringLiteral("confirm-sign-out"), this);
    m_logoutAlert = question.box;
    QPushButton* signOut = question.action;
    QPointer<ClientView> view = m_view;
    connect(m_logoutAlert, &QMessageBox::buttonClicked, m_view,
            [view, signOut](QAbstractButton* button) {
                // Compared by the button itself, so any other answer does nothing here and only
                // ends in the finished signal.
                if (button == signOut)
                    view->confirmLogout();
            });
    // Every way of closing the box resets the flag. Left true, the next choice of "Sign out" would
    // be no change to setLogoutPrompt() and no question would appear.
    connect(m_logoutAlert, &QDialog::finished, m_view, [view] { view->setLogoutPrompt(false); });
    // Returns at once, without an event loop of its own, so the answer arrives through the
    // connections above.
    m_logoutAlert->open();
}

void ClientViewWidget::showDeletion()
{
    const std::optional<Record>& chat = m_view->deletion();
    // The question was answered or withdrawn. Closing the box emits finished, whose setDeletion()
    // finds nothing left to change, so this does not go round in circles.
    if (!chat) {
        if (m_deletionAlert)
            m_deletionAlert->close();
        return;
    }
    if (m_deletionAlert)
        m_deletionAlert->close();
    const Confirmation question =
        confirmation(QStringLiteral("delete-question"), QStringLiteral("Delete conversation?"),
                     ClientView::deletionMessage(*chat), QStringLiteral("Delete"),
                     QStringLiteral("confirm-delete"), this);
    m_deletionAlert = question.box;
    QPushButton* remove = question.action;
    QPointer<ClientView> view = m_view;
    // QMessageBox emits buttonClicked before finished. confirmDeletion() depends on that order:
    // the chat must still be set when it copies it, and the finished handler clears it.
    connect(m_deletionAlert, &QMessageBox::buttonClicked, m_view,
            [view, remove](QAbstractButton* button) {
                if (button == remove)
                    view->confirmDeletion();
            });
    connect(m_deletionAlert, &QDialog::finished, m_view,
            [view] { view->setDeletion(std::nullopt); });
    m_deletionAlert->open();
}

// Climbs from the main window one dialog at a time until no visible dialog lies over the one
// reached. With sheet A over the window and question B over A, it goes to A, then B, and returns
// B.
QWidget* ClientViewWidget::frontWindow()
{
    // A sheet is parented within the window it is over; the one over all others is in front.
    QWidget* front = window();
    for (bool deeper = true; deeper;) {
        deeper = false;
        // The search goes through all levels, so from the main window it finds B as well as A. The
        // test of the parent's window admits only a dialog directly over the current front.
        for (auto* sheet : front->findChildren<QDialog*>()) {
            if (sheet->isVisible() && sheet->parentWidget() &&
                sheet->parentWidget()->window() == front) {
                front = sheet;
                deeper = true;
                // The list was made for the previous front, so the search starts again from the
                // new one.
                break;
            }
        }
    }
    return front;
}

// Keeps at most one alert up for the current error: a new text replaces the old in the open alert,
// and an error that has gone closes it.
void ClientViewWidget::showError()
{
    const std::optional<QString> error = m_view->workspace().alerts().error();
    if (!error) {
        if (m_errorAlert)
            m_errorAlert->close();
        return;
    }
    if (m_errorAlert) {
        m_errorAlert->setText(*error);
        return;
    }
    // Over the sheet the person is in, which has the keyboard again once the alert is gone.
    QWidget* front = frontWindow();
    m_errorAlert = new QMessageBox(front);
    m_errorAlert->setObjectName(QStringLiteral("error-alert"));
    // Deletion also sets off the destroyed connection below. After an answered alert the error has
    // been dismissed, so showError() finds none and stops there.
    m_errorAlert->setAttribute(Qt::WA_DeleteOnClose);
    m_errorAlert->setWindowTitle(QStringLiteral("Velquarin Voda"));
    // An error text may hold characters that look like markup. By default the box would guess the
    // format and could render them instead of showing them.
    m_errorAlert->setTextFormat(Qt::PlainText);
    m_errorAlert->setText(*error);
    m_errorAlert->addButton(QMessageBox::Ok);
    QPointer<ClientView> view = m_view;
    connect(m_errorAlert, &QDialog::finished, m_view, [view, back = QPointer<QWidget>(front)] {
        // The window underneath may have been closed while the alert was up, hence the weak
        // pointer.
        if (back)
            back->activateWindow();
        if (view)
            view->dismissError();
    });
    // A sheet that goes takes its alert along unanswered: the error is shown again, over the
    // window in front once the sheet is gone.
    connect(m_errorAlert, &QObject::destroyed, this, &ClientViewWidget::showError,
            Qt::QueuedConnection);
    m_errorAlert->open();
}
