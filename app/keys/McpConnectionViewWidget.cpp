/*
 * Draws a McpConnectionView and turns clicks into its actions. Each changed() signal empties the
 * content and builds it again from the record, so nothing drawn is updated in place. Sign-in
 * follows signInChanged(): a published page opens a sheet, a cleared one closes it, and the sheet
 * reports its outcome to the view's finished(). Testing and signing in start on the click, while
 * removing and forgetting ask first.
 */
#include "app/keys/McpConnectionViewWidget.h"

#include "app/keys/KeysLook.h"
#include "app/keys/McpFormWidget.h"
#include "app/kit/Confirmation.h"
#include "app/kit/EngineScreens.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "client/async/TaskSlot.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

McpConnectionViewWidget::McpConnectionViewWidget(KeysRequest context, Record connection,
                                                 McpConnectionView::Callback changed,
                                                 std::function<void()> leave, QWidget* parent)
    : QWidget(parent), m_view(new McpConnectionView(std::move(context), std::move(connection),
                                                    std::move(changed), std::move(leave), this)),
      m_form(new QWidget)
{
    setObjectName(QStringLiteral("mcp-connection"));
    // formPage() sets m_content, which has no value before this call, so redraw() must not run
    // earlier.
    fillWith(this, formPage(m_view->activity(), m_form, m_content, FormHeight::filling));

    connect(m_view, &McpConnectionView::changed, this, &McpConnectionViewWidget::redraw);
    connect(m_view, &McpConnectionView::signInChanged, this, &McpConnectionViewWidget::showSignIn);
    redraw();
}

void McpConnectionViewWidget::redraw()
{
    // Switched off as a whole while a request runs and, after a removal, until the page closes.
    // The buttons are made anew below, so the state is kept on the form and not on them.
    m_form->setEnabled(!m_view->busy() && !m_view->gone());
    // redraw() runs on every busy, problem, done and record change; without this the rows would
    // pile up. Pointers to widgets made below must not be kept past one pass.
    KeysLook::clear(m_content);
    const Record& connection = m_view->connection();
    const QString message = connection.text(QStringLiteral("message"));
    if (!message.isEmpty()) {
        QLabel* line = KeysLook::orange(message);
        line->setObjectName(QStringLiteral("mcp-message"));
        m_content->addWidget(line);
    }

    // section() fills in the pointer with the layout for the rows, so it can be used only after
    // the call.
    QBoxLayout* rows = nullptr;
    m_content->addWidget(KeysLook::section(QStringLiteral("Connection"), rows));
    rows->addWidget(KeysLook::labeled(QStringLiteral("Status"), m_view->status()));
    rows->addWidget(
        KeysLook::labeled(QStringLiteral("Address"), connection.text(QStringLiteral("url"))));
    rows->addWidget(KeysLook::labeled(QStringLiteral("Transport"), m_view->transport()));
    rows->addWidget(KeysLook::labeled(QStringLiteral("Authentication"), m_view->authentication()));

    QBoxLayout* actions = nullptr;
    m_content->addWidget(KeysLook::section(QStringLiteral("Actions"), actions));
    // Buttons stand in the order of these calls. A connection with authentication "none" gets only
    // the test and edit buttons, while "token" adds forgetting and "oauth" adds signing in as
    // well.
    const auto button = [actions](const QString& title, const QString& name) {
        auto* made = new QPushButton(title);
        if (!name.isEmpty())
            made->setObjectName(name);
        actions->addWidget(made, 0, Qt::AlignLeft);
        return made;
    };
    if (const std::optional<QString> signIn = m_view->signInTitle())
        connect(button(*signIn, QStringLiteral("mcp-sign-in")), &QPushButton::clicked, m_view,
                &McpConnectionView::startSignIn);
    connect(button(QStringLiteral("Test connection"), QStringLiteral("mcp-test")),
            &QPushButton::clicked, m_view, &McpConnectionView::startTest);
    connect(button(QStringLiteral("Edit connection"), QStringLiteral("mcp-edit")),
            &QPushButton::clicked, this, &McpConnectionViewWidget::openEdit);
    if (m_view->offersForget())
        connect(button(QStringLiteral("Forget saved sign-in"), QStringLiteral("mcp-forget")),
                &QPushButton::clicked, this, &McpConnectionViewWidget::askForget);
    actions->addWidget(KeysLook::caption(QStringLiteral(
        "Sign-in opens the provider's page. Velquarin keeps the credentials on the server.")));

    QBoxLayout* removal = nullptr;
    m_content->addWidget(KeysLook::section(QString(), removal));
    auto* remove = new QPushButton(QStringLiteral("Remove connection"));
    remove->setObjectName(QStringLiteral("mcp-remove"));
    Look::makeDestructive(*remove);
    connect(remove, &QPushButton::clicked, this, &McpConnectionViewWidget::askRemove);
    removal->addWidget(remove, 0, Qt::AlignLeft);
    removal->addWidget(KeysLook::caption(QStringLiteral("It is removed from every chat.")));
    m_content->addStretch(1);
}

void McpConnectionViewWidget::showSignIn()
{
    const std::optional<McpConnectionView::SignInPage>& page = m_view->signIn();
    // The view has let go of the sign-in, so a sheet that is still open has to close. The pointer
    // is null if there never was one or it is already deleted.
    if (!page) {
        if (m_signInSheet)
            m_signInSheet->dismiss();
        return;
    }
    if (m_signInSheet)
        m_signInSheet->dismiss();
    // The sheet's callbacks may come after this page is gone, so they hold a QPointer and do
    // nothing once the view is deleted.
    const QPointer<McpConnectionView> view = m_view;
    QWidget* sheet = EngineScreens::oauthSignIn(
        m_view->context().api, page->url, [view](std::optional<bool> signedIn) {
            if (view)
                runDetached(view->finished(signedIn), QStringLiteral("ending an MCP sign-in"));
        });
    m_signInSheet = SheetHost::present(sheet, QStringLiteral("Sign in"), this);
    // Escape or the window's close button count as "Close"; after `finished` the page has
    // already let go of the sign-in.
    connect(m_signInSheet, &QDialog::finished, m_view, [view] {
        if (view && view->signIn())
            runDetached(view->finished(std::nullopt), QStringLiteral("ending an MCP sign-in"));
    });
}

void McpConnectionViewWidget::openEdit()
{
    const QPointer<McpConnectionView> view = m_view;
    // The callback awaits saved(), so whoever awaits it goes on only when the list and this record
    // have been reloaded. If the page closed in the meantime, it finishes at once and the note is
    // dropped.
    auto* form = new McpFormWidget(m_view->context(), m_view->connection(),
                                   [view](std::optional<QString> note) -> QCoro::Task<void> {
                                       if (view)
                                           co_await view->saved(note);
                                   });
    SheetHost::present(form, form->form().title(), this);
}

void McpConnectionViewWidget::askRemove()
{
    const Confirmation asked =
        confirmation(QStringLiteral("mcp-remove-confirm"), m_view->removeTitle(),
                     QStringLiteral("Chats lose its tools on their next call."),
                     QStringLiteral("Remove"), QStringLiteral("mcp-remove-confirmed"), this);
    // Only the box's action button leads to the removal; dismissing the box sends nothing. open()
    // returns without waiting for an answer, so the answer has to arrive through this connection,
    // made before the box is shown.
    connect(asked.action, &QPushButton::clicked, m_view, &McpConnectionView::startRemove);
    asked.box->open();
}

void McpConnectionViewWidget::askForget()
{
    // The question and its message come from the view, so a token connection reads about entering
    // a token again and an OAuth one about signing in again.
    const Confirmation asked = confirmation(
        QStringLiteral("mcp-forget-confirm"), m_view->forgetTitle(), m_view->forgetMessage(),
        QStringLiteral("Forget sign-in"), QStringLiteral("mcp-forget-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_view, &McpConnectionView::startForget);
    asked.box->open();
}
