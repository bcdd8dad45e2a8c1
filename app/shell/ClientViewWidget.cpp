/*
 * Shows a workspace as a chat list beside a detail pane. Changes flow one way: a reload asks the
 * workspace to refresh, its signals lead to redraw(), and redraw() copies the current values into
 * the widgets. Coming to the front starts a reload, and leaving it flushes the drafts. Links come
 * from the account view, which hands each one out once.
 */
#include "app/shell/ClientViewWidget.h"

#include "app/shell/AccountView.h"
#include "app/shell/Look.h"
#include "app/workspace/Workspace.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

ClientViewWidget::ClientViewWidget(Workspace& workspace, AccountView& root, QWidget* parent)
    : QWidget(parent), m_workspace(&workspace), m_root(root)
{
    setObjectName(QStringLiteral("client-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    auto* sidebar = new QWidget(split);
    sidebar->setMinimumWidth(235);
    sidebar->setMaximumWidth(360);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(12, 14, 6, 12);
    auto* heading = new QLabel(QStringLiteral("Chats"), sidebar);
    heading->setFont(Look::scaled(font(), 1.0, QFont::DemiBold));
    m_chats = new QListWidget(sidebar);
    m_chats->setObjectName(QStringLiteral("chat-list"));
    m_chats->setFrameShape(QFrame::NoFrame);
    side->addWidget(heading);
    side->addWidget(m_chats, 1);

    auto* detail = new QWidget(split);
    auto* main = new QVBoxLayout(detail);
    main->setContentsMargins(24, 18, 24, 18);
    main->setSpacing(12);
    auto* top = new QHBoxLayout;
    m_account = new QLabel(detail);
    m_account->setObjectName(QStringLiteral("signed-in-account"));
    m_account->setFont(Look::scaled(font(), 1.2, QFont::DemiBold));
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), detail);
    signOut->setObjectName(QStringLiteral("sign-out"));
    top->addWidget(m_account, 1);
    top->addWidget(signOut);
    main->addLayout(top);
    m_error = new QLabel(detail);
    m_error->setObjectName(QStringLiteral("error-line"));
    m_error->setWordWrap(true);
    QPalette warning = m_error->palette();
    warning.setColor(QPalette::WindowText, Look::red());
    m_error->setPalette(warning);
    main->addWidget(m_error);
    m_link = new QLabel(detail);
    m_link->setObjectName(QStringLiteral("pending-link"));
    m_link->setWordWrap(true);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    main->addWidget(m_link);
    main->addStretch(1);
    split->addWidget(sidebar);
    split->addWidget(detail);
    // The sidebar keeps a stretch of zero, so extra width goes to the detail pane when the window
    // grows.
    split->setStretchFactor(1, 1);
    // The 265 lies within the sidebar's limits of 235 and 360.
    split->setSizes({265, 775});

    connect(signOut, &QPushButton::clicked, this,
            [this] { runDetached(m_root.signOut(), QStringLiteral("Signing out")); });
    connect(&m_root, &AccountView::incomingChanged, this, &ClientViewWidget::takeLink);
    for (auto signal :
         {&Workspace::chatsChanged, &Workspace::errorChanged, &Workspace::accountChanged})
        connect(&workspace, signal, this, &ClientViewWidget::redraw);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ClientViewWidget::applicationStateChanged);

    // A link may have been opened before this widget existed, and its signal has then already
    // passed, so it is fetched once directly.
    takeLink();
    redraw();
    // Started last, when the labels exist and the signals are connected, so that no change
    // reported by the refresh is missed. The page meanwhile shows what the workspace already
    // holds.
    m_refresh.start([workspace = m_workspace](Cancellation cancellation) {
        return workspace->refresh(std::move(cancellation));
    });
}

void ClientViewWidget::takeLink()
{
    // Taking a link makes the account view signal again, which calls this method a second time
    // from within. That inner call gets no value and leaves the label alone.
    if (const std::optional<QUrl> link = m_root.takeIncoming())
        m_link->setText(QStringLiteral("Opened link: ") + link->toDisplayString());
}

void ClientViewWidget::applicationStateChanged(Qt::ApplicationState state)
{
    // The workspace belongs to the session and can be gone while this widget still waits for its
    // deletion.
    if (!m_workspace)
        return;
    // Inactive, hidden and suspended all count as leaving, so switching to another application's
    // window is enough to flush the drafts.
    if (state == Qt::ApplicationActive)
        m_refresh.start([workspace = m_workspace](Cancellation cancellation) {
            return workspace->refresh(std::move(cancellation));
        });
    else
        m_workspace->flushDrafts();
}

void ClientViewWidget::redraw()
{
    if (!m_workspace)
        return;
    const Record& account = m_workspace->account();
    const QString name = account.text(QStringLiteral("name"));
    // An account without a name is shown by its e-mail address.
    m_account->setText(name.isEmpty() ? account.text(QStringLiteral("email")) : name);
    const std::optional<QString> error = m_workspace->error();
    m_error->setText(error.value_or(QString()));
    // A hidden label takes no room in the layout, so no gap remains when there is no error.
    m_error->setVisible(error.has_value());

    // The list is rebuilt from scratch on each change, an error or account change included, so row
    // items must not be kept across calls.
    m_chats->clear();
    for (const Record& chat : m_workspace->chats()) {
        // Giving the list as parent both appends the row and hands over its ownership. The chat's
        // id travels with the row, apart from the visible title.
        auto* row = new QListWidgetItem(chat.title(), m_chats);
        row->setData(Qt::UserRole, chat.id());
    }
}
