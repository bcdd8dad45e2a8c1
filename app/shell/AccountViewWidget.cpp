/*
 * Keeps a stack of pages in step with the account view. The connecting, retry and form pages are
 * built once and stay, while the signed-in and demo pages are built when needed and dropped when
 * another page takes over. The signals of the view and the session end in showScreen(), which
 * reads the whole state afresh, so it can be called at any time and as often as wanted. The
 * recovery sheet follows the view in the same way and reports its own closing back, which makes
 * the two call each other.
 */
#include "app/shell/AccountViewWidget.h"

#include "app/account/Account.h"
#include "app/account/RecoveryView.h"
#include "app/demo/WorkspaceViewWidget.h"
#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/shell/AccountView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RecoveryViewWidget.h"
#include "app/shell/SignInFormWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/workspace/Workspace.h"
#include "client/async/TaskSlot.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QWidget* loadingScreen(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("connecting"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* progress = new QProgressBar(page);
    // An equal minimum and maximum puts the bar in its busy state, which moves without claiming
    // any progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(180, 6);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Connecting to Velquarin\u2026"), page);
    Look::makeSecondary(*text);
    layout->addSpacing(8);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

AccountViewWidget::AccountViewWidget(AccountView& view, const ScreenRegistry& screens,
                                     QWidget* parent)
    : QWidget(parent), m_view(view), m_screens(screens)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_loading = loadingScreen(m_stack);
    m_stack->addWidget(m_loading);

    m_retry = new QWidget(m_stack);
    m_retry->setObjectName(QStringLiteral("retry"));
    auto* retry = new QVBoxLayout(m_retry);
    retry->addStretch(1);
    m_retryIcon = new QLabel(m_retry);
    retry->addWidget(m_retryIcon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Can\u2019t open your account"), m_retry);
    title->setFont(Look::scaled(font(), 1.5, QFont::DemiBold));
    retry->addWidget(title, 0, Qt::AlignHCenter);
    m_retryText = new QLabel(m_retry);
    m_retryText->setObjectName(QStringLiteral("stalled-message"));
    m_retryText->setAlignment(Qt::AlignHCenter);
    m_retryText->setWordWrap(true);
    m_retryText->setMaximumWidth(460);
    Look::makeSecondary(*m_retryText);
    // As wide as it may be between two equal margins, not aligned in the column: an aligned
    // label is given the height of another width, which cut the address line below a message
    // that wraps.
    auto* text = new QHBoxLayout;
    text->addStretch(1);
    // A stretch of 1000 against 1 on either side gives the label nearly all the width until it
    // reaches its maximum of 460. In a row 860 wide that leaves about 200 on each side, less the
    // spacing.
    text->addWidget(m_retryText, 1000);
    text->addStretch(1);
    retry->addLayout(text);
    auto* buttons = new QHBoxLayout;
    auto* again = new QPushButton(QStringLiteral("Retry"), m_retry);
    again->setObjectName(QStringLiteral("retry-restore"));
    Look::makeProminent(*again);
    auto* form = new QPushButton(QStringLiteral("Sign in again"), m_retry);
    form->setObjectName(QStringLiteral("sign-in-again"));
    form->setMinimumHeight(36);
    buttons->addStretch(1);
    buttons->addWidget(again);
    buttons->addWidget(form);
    buttons->addStretch(1);
    retry->addSpacing(10);
    retry->addLayout(buttons);
    retry->addStretch(1);
    m_stack->addWidget(m_retry);

    m_form = new SignInFormWidget(m_view, m_stack);
    m_stack->addWidget(m_form);

    connect(again, &QPushButton::clicked, this,
            [this] { runDetached(m_view.retry(), QStringLiteral("Retrying the restore")); });
    connect(form, &QPushButton::clicked, this, [this] { m_view.signInAgain(); });
    connect(&m_view, &AccountView::screenChanged, this, &AccountViewWidget::showScreen);
    // The view announces only a change of screen or workspace. A new stalled message or address on
    // the same screen would pass unnoticed without these two connections, and the retry text shows
    // both.
    connect(&m_view.session(), &Account::stalledChanged, this, &AccountViewWidget::showScreen);
    connect(&m_view.session(), &Account::addressChanged, this, &AccountViewWidget::showScreen);
    connect(&m_view, &AccountView::recoveryChanged, this, &AccountViewWidget::showRecovery);
    // The state the view is already in sends no signal, so the first page is chosen by a direct
    // call.
    showScreen();
}

void AccountViewWidget::showScreen()
{
    const AccountView::Screen screen = m_view.screen();
    const Account& session = m_view.session();
    // Set whichever page is shown, so the text is right by the time the retry page appears.
    // Without a stalled message the first of its two lines is empty.
    m_retryText->setText(session.stalled().value_or(QString()) + QLatin1Char('\n') +
                         session.address());

    QWidget* shown = nullptr;
    switch (screen) {
    case AccountView::Screen::workspace:
    case AccountView::Screen::demo:
        // Keeps the page if it was made for the same screen and the same workspace, so a mere
        // address or message change does not rebuild it and lose its state. In the demo both
        // workspace pointers are null, because screen() tests the workspace first, and the page is
        // kept as well.
        if (m_fresh && m_fresh->property("screen").toInt() == int(screen) &&
            m_fresh->property("workspace").value<void*>() == session.workspace()) {
            shown = m_fresh;
            break;
        }
        if (m_fresh) {
            m_stack->removeWidget(m_fresh);
            // Deleted later because this call can come from a button on the very page being
            // dropped: "Leave offline demo" ends the demo, and the resulting signal leads here
            // while the click is still being handled.
            m_fresh->deleteLater();
        }
        m_fresh = screen == AccountView::Screen::workspace ? signedInScreen() : demoScreen();
        m_fresh->setProperty("screen", int(screen));
        // Stored as void* because the test above reads back exactly that type. It serves for
        // comparison only.
        m_fresh->setProperty("workspace", QVariant::fromValue<void*>(session.workspace()));
        m_stack->addWidget(m_fresh);
        shown = m_fresh;
        break;
    case AccountView::Screen::loading:
        shown = m_loading;
        break;
    case AccountView::Screen::retry:
        if (m_retryIcon->pixmap().isNull())
            showSymbol(*m_retryIcon, QStringLiteral("wifi.exclamationmark"), 48);
        shown = m_retry;
        break;
    case AccountView::Screen::form:
        shown = m_form;
        break;
    }
    // A fixed page takes over, so the signed-in or demo page goes.
    if (m_fresh && shown != m_fresh) {
        m_stack->removeWidget(m_fresh);
        m_fresh->deleteLater();
        // Reset by hand, as the object lives until the event loop deletes it. Leaving the demo and
        // entering it again before that would otherwise match screen and workspace and show a page
        // about to vanish.
        m_fresh = nullptr;
    }
    m_stack->setCurrentWidget(shown);
}

QWidget* AccountViewWidget::demoScreen()
{
    auto* page = new QWidget(m_stack);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(new WorkspaceViewWidget(page), 1);
    auto* leave = new QPushButton(QStringLiteral("Leave offline demo"), page);
    leave->setObjectName(QStringLiteral("leave-demo"));
    connect(leave, &QPushButton::clicked, this, [this] { m_view.setDemo(false); });
    layout->addWidget(leave, 0, Qt::AlignHCenter);
    return page;
}

void AccountViewWidget::showRecovery()
{
    RecoveryView* recovery = m_view.recovery();
    if (!recovery) {
        // If the dialog was closed by the user, this runs from inside its own finished signal; if
        // the view closed the sheet, this is what closes the dialog.
        if (m_recovery)
            m_recovery->close();
        return;
    }
    if (m_recovery)
        return;
    m_recovery = new RecoveryViewWidget(*recovery, this);
    // The dialog deletes itself once closed, and the guarded pointer then becomes null, which lets
    // the next sheet be made.
    m_recovery->setAttribute(Qt::WA_DeleteOnClose);
    m_recovery->setWindowModality(Qt::WindowModal);
    // Accepting, rejecting and closing the dialog all end in this signal, so the view drops its
    // recovery object in each case.
    connect(m_recovery, &QDialog::finished, this, [this] { m_view.setRecovery(false); });
    // Returns at once, unlike exec(), so no nested event loop runs inside the signal that led
    // here.
    m_recovery->open();
}

QWidget* AccountViewWidget::signedInScreen()
{
    AccountView& root = m_view;
    // The first two callbacks capture the account view and do not depend on this widget. The third
    // needs the widget, as it looks up the window at the time of the call and does nothing if that
    // is not the main window.
    ClientViewWidget::Root wiring{
        [&root] { return root.takeIncoming(); },
        [&root] { runDetached(root.signOut(), QStringLiteral("Signing out")); },
        [this](const QString&) {
            if (auto* main = qobject_cast<MainWindow*>(window()))
                Q_EMIT main->openThisMac();
        }};
    // The workspace is dereferenced without a test: this may be called only while screen() answers
    // workspace, which means that the pointer is set.
    auto* screen =
        new ClientViewWidget(*root.session().workspace(), std::move(wiring), m_screens, m_stack);
    // Covers links that arrive while the page is open. Qt drops the connection when the page is
    // destroyed, so a replaced page hears of no more links after that.
    connect(&root, &AccountView::incomingChanged, &screen->view(), &ClientView::showLinkIfReady);
    return screen;
}
