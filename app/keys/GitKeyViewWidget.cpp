/*
 * Draws one Git key's page on top of a GitKeyView. The public key, the usage lines and the delete
 * button are built once, since the record behind them does not change; only the list of SSH
 * connections is rebuilt on changed. Adding or opening a connection presents a form in a sheet,
 * which gets a callback that loads the connections again. Deletion goes through a confirmation to
 * GitKeyView, which also decides when the page leaves.
 */
#include "app/keys/GitKeyViewWidget.h"

#include "app/keys/KeysLook.h"
#include "app/keys/SshFormWidget.h"
#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/Look.h"
#include "app/kit/RowLook.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

GitKeyViewWidget::GitKeyViewWidget(KeysRequest context, Record key, GitKeyView::Callback changed,
                                   std::function<void()> leave, QWidget* parent)
    : QWidget(parent), m_view(new GitKeyView(std::move(context), std::move(key), std::move(changed),
                                             std::move(leave), this)),
      m_form(new QWidget)
{
    setObjectName(QStringLiteral("git-key"));
    // Read from the view, because the key parameter was moved into it above and no longer holds
    // the record.
    const Record& shown = m_view->key();
    QBoxLayout* formColumn = nullptr;
    QWidget* scroll = formPage(m_view->activity(), m_form, formColumn, FormHeight::filling);

    QBoxLayout* publicRows = nullptr;
    formColumn->addWidget(KeysLook::section(QStringLiteral("Public key"), publicRows));
    // The key is shown in a selectable field, so part of it can be marked by hand as well as
    // copied whole with the button below.
    SelectableText* publicKey = FormLook::monospaced(shown.text(QStringLiteral("publicKey")), 0.85);
    publicKey->setObjectName(QStringLiteral("git-key-public"));
    publicRows->addWidget(publicKey);
    auto* copy =
        new QPushButton(symbol(QStringLiteral("doc.on.doc")), QStringLiteral("Copy public key"));
    copy->setObjectName(QStringLiteral("git-key-copy"));
    connect(copy, &QPushButton::clicked, m_view, &GitKeyView::copyPublicKey);
    publicRows->addWidget(copy);
    publicRows->addWidget(KeysLook::labeled(QStringLiteral("Fingerprint"),
                                            shown.text(QStringLiteral("fingerprint"))));
    publicRows->addWidget(KeysLook::labeled(QStringLiteral("Used in"), m_view->usedIn()));
    publicRows->addWidget(KeysLook::labeled(QStringLiteral("Last used"), m_view->lastUsed()));

    QBoxLayout* sshRows = nullptr;
    formColumn->addWidget(KeysLook::section(QStringLiteral("SSH connections"), sshRows));
    // The connections get a layout of their own, so that redraw can clear them and leave the add
    // button and the caption below in place.
    m_connections = new QVBoxLayout;
    sshRows->addLayout(m_connections);
    auto* add =
        new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Add SSH connection"));
    add->setObjectName(QStringLiteral("ssh-add"));
    // No record means a new connection; a press on an existing row passes that row's record to the
    // same form.
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    sshRows->addWidget(add);
    sshRows->addWidget(KeysLook::caption(QStringLiteral(
        "Agents in these chats run ssh <alias> to reach your servers with this key.")));

    // Decided once, while the page is built. That is enough, since m_key is not replaced while the
    // page is open.
    if (m_view->canManage()) {
        QBoxLayout* deleteRows = nullptr;
        formColumn->addWidget(KeysLook::section(QString(), deleteRows));
        auto* remove = new QPushButton(QStringLiteral("Delete key"));
        remove->setObjectName(QStringLiteral("git-key-delete"));
        Look::makeDestructive(*remove);
        connect(remove, &QPushButton::clicked, this, &GitKeyViewWidget::askDelete);
        deleteRows->addWidget(remove);
    }
    formColumn->addStretch(1);
    fillWith(this, scroll);

    // Connected before the load starts, so the connections it brings are drawn. The redraw in
    // between shows the page in its state before the answer.
    connect(m_view, &GitKeyView::changed, this, &GitKeyViewWidget::redraw);
    redraw();
    m_view->reload();
}

void GitKeyViewWidget::redraw()
{
    // The form stays disabled after a successful deletion too. Between that moment and the page
    // closing, the list is still reloading, and no button should act on a key that no longer
    // exists.
    m_form->setEnabled(!m_view->busy() && !m_view->gone());
    KeysLook::clear(m_connections);
    if (m_view->connections().isEmpty())
        m_connections->addWidget(KeysLook::secondary(QStringLiteral("No SSH connections.")));
    // Each row is built from scratch, with the connection's id in its object name: id "7" gives
    // "ssh-7".
    for (const Record& connection : m_view->connections()) {
        QBoxLayout* lines = nullptr;
        QPushButton* row = RowLook::rowButton(
            QStringLiteral("ssh-") + connection.text(QStringLiteral("id")), lines);
        lines->addWidget(
            RowLook::passive(FormLook::plain(connection.text(QStringLiteral("alias")))));
        lines->addWidget(RowLook::passive(RowLook::secondary(GitKeyView::address(connection))));
        // The lambda owns a copy of the record, since the next load replaces the list it came
        // from.
        connect(row, &QPushButton::clicked, this, [this, connection] { openForm(connection); });
        m_connections->addWidget(row);
    }
}

// Opens the form for a new connection or an existing one. It is given the current connections as
// they are now; a load that ends while the sheet is open does not reach that copy.
void GitKeyViewWidget::openForm(std::optional<Record> connection)
{
    // Guards the callback against the page closing before the form calls it; in that case there is
    // nothing to load again.
    const QPointer<GitKeyView> view = m_view;
    auto* form = new SshFormWidget(m_view->context(), m_view->key(), std::move(connection),
                                   m_view->connections(), [view]() -> QCoro::Task<void> {
                                       if (view)
                                           co_await view->load();
                                   });
    // The title is asked of the finished form, because the connection was moved into it and cannot
    // be examined here any more.
    SheetHost::present(form, form->form().title(), this);
}

// Nothing is deleted by this press itself. The box opens without blocking, and only its confirming
// button is connected to startDelete, so dismissing it leaves the key as it was.
void GitKeyViewWidget::askDelete()
{
    const Confirmation asked = confirmation(
        QStringLiteral("git-key-delete-confirm"), m_view->deleteTitle(),
        QStringLiteral("Agents can no longer use it, and its SSH connections are removed."),
        QStringLiteral("Delete key"), QStringLiteral("git-key-delete-confirmed"), this);
    connect(asked.action, &QPushButton::clicked, m_view, &GitKeyView::startDelete);
    asked.box->open();
}
