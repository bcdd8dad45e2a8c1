/*
 * Draws the people list and opens the two pages reached from it: a person's page on the navigation
 * stack and the new-account form in a sheet. AdminUsers loads the data, its usersChanged signal
 * calls redraw(), and the rows are built from the list read there. Both opened pages sit inside an
 * AdminOnlyWidget gate and receive a callback that reloads the list after a change. The callbacks
 * hold guarded pointers, so they do nothing once the list is gone.
 */
#include "app/admin/AdminUsersWidget.h"

#include "app/admin/AdminLook.h"
#include "app/admin/AdminNewUserWidget.h"
#include "app/admin/AdminOnlyWidget.h"
#include "app/admin/AdminPage.h"
#include "app/admin/AdminUserViewWidget.h"
#include "app/admin/AdminUsers.h"
#include "app/kit/ActivityRows.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/RowsInSight.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/SheetHost.h"
#include "app/kit/Symbol.h"
#include "client/async/TaskSlot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

AdminUsersWidget::AdminUsersWidget(AdminRequest request, NavigationStack& stack, QWidget* parent)
    : QWidget(parent), m_request(std::move(request)), m_stack(stack),
      m_users(new AdminUsers(m_request.api, m_request.account, this)), m_rows(new RowsInSight(0))
{
    setObjectName(QStringLiteral("admin-users"));
    auto* reload =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Reload"));
    reload->setObjectName(QStringLiteral("admin-users-reload"));
    connect(reload, &QPushButton::clicked, this,
            [this] { runDetached(m_users->load(false), QStringLiteral("The people list")); });
    auto* add =
        new QPushButton(symbol(QStringLiteral("person.badge.plus")), QStringLiteral("Add user"));
    add->setObjectName(QStringLiteral("admin-add-user"));
    connect(add, &QPushButton::clicked, this, &AdminUsersWidget::add);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(reload);
    bar->addWidget(add);

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->addWidget(new ActivityRows(m_users->page().activity()));
    column->addWidget(m_rows);
    column->addStretch(1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addLayout(bar);
    whole->addWidget(scrolling(list), 1);

    // Connected before the first load starts, so its result cannot arrive without a redraw.
    connect(m_users, &AdminUsers::usersChanged, this, &AdminUsersWidget::redraw);
    runDetached(m_users->load(false), QStringLiteral("The people list"));
}

void AdminUsersWidget::redraw()
{
    const QList<Record> users = m_users->users();
    // The row builder owns a copy of the list. An index therefore stays matched to the count
    // passed with it, even if the page's data change before a row is built.
    m_rows->setRows(int(users.size()), [this, users](int index) {
        const Record& user = users[index];
        const QString note =
            user.flag(QStringLiteral("isAdmin")) ? QStringLiteral("  Admin") : QString();
        QPushButton* row =
            AdminLook::rowButton(QStringLiteral("admin-user-") + user.text(QStringLiteral("email")),
                                 AdminUsers::name(user), AdminUsers::line(user), {}, note);
        // The click handler copies the record, because the reference points into the builder's own
        // list.
        connect(row, &QPushButton::clicked, this, [this, user] { openPerson(user); });
        return row;
    });
}

void AdminUsersWidget::openPerson(const Record& user)
{
    const QPointer<AdminUsers> users = m_users;
    const QPointer<NavigationStack> stack = &m_stack;
    const AdminRequest request = m_request;
    // The callback has to return a task either way. With the list gone, an empty coroutine
    // supplies one that has nothing to wait for; it captures nothing, so it does not matter that
    // its lambda is a temporary.
    const AdminUserView::Changed changed = [users]() -> QCoro::Task<void> {
        return users ? users->load(true) : []() -> QCoro::Task<void> {
            co_return;
        }();
    };
    const auto back = [stack] {
        if (stack)
            stack->back();
    };
    // The page's title follows the person's record, a rename included.
    auto shown = std::make_shared<QPointer<QWidget>>();
    // The title handler must name the gate, since that is the widget on the stack, but the handler
    // is written before the gate exists. The shared guarded pointer bridges this: it is empty
    // until the constructor returns, and a change arriving while it is empty leaves the title
    // alone.
    auto* gate = new AdminOnlyWidget(
        request.account,
        [request, user, changed, back, stack, shown] {
            auto* page = new AdminUserViewWidget(request, user, changed);
            const AdminUserView* view = &page->view();
            QObject::connect(view, &AdminUserView::deleted, page, back);
            // The page is the context object, so the handler, which uses the page's view, is
            // disconnected when the page is destroyed.
            QObject::connect(view, &AdminUserView::changed, page, [stack, shown, view] {
                if (stack && *shown)
                    stack->setTitle(*shown, AdminUsers::name(view->user()));
            });
            return page;
        },
        back);
    *shown = gate;
    m_stack.push(gate, AdminUsers::name(user));
}

void AdminUsersWidget::add()
{
    const QPointer<AdminUsers> users = m_users;
    const AdminRequest request = m_request;
    const AdminNewUser::Created created = [users]() -> QCoro::Task<void> {
        return users ? users->load(true) : []() -> QCoro::Task<void> {
            co_return;
        }();
    };
    // Closing needs the gate that is still being constructed, so it is reached through a shared
    // pointer filled in afterwards. A call before that, or after the gate is destroyed, closes
    // nothing.
    auto gated = std::make_shared<QPointer<QWidget>>();
    auto* gate = new AdminOnlyWidget(
        request.account, [request, created] { return new AdminNewUserWidget(request, created); },
        [gated] {
            if (*gated)
                closeSheet(*gated);
        });
    *gated = gate;
    SheetHost::present(gate, QStringLiteral("Add user"), window());
}
