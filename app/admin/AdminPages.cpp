/*
 * Finds an administration page by the title of its row and builds it on request. A table pairs
 * each title with a function that makes the widget, and a title without an entry gives the
 * registry's placeholder instead.
 */
#include "app/admin/AdminPages.h"

#include "app/admin/AdminApiWidget.h"
#include "app/admin/AdminErrorsWidget.h"
#include "app/admin/AdminModelAccessWidget.h"
#include "app/admin/AdminRequest.h"
#include "app/admin/AdminRolloutsWidget.h"
#include "app/admin/AdminSandboxesWidget.h"
#include "app/admin/AdminSystemWidget.h"
#include "app/admin/AdminUsageWidget.h"
#include "app/admin/AdminUsersWidget.h"
#include "app/admin/AdminVantryWidget.h"
#include "app/kit/ScreenRegistry.h"

#include <QHash>
#include <functional>

namespace {

using Make = std::function<QWidget*(const AdminRequest&, NavigationStack&)>;

// The table is built on the first call and shared from then on. Each call returns the same object,
// which adminPage() relies on when it compares an iterator from one call with the end from
// another.
const QHash<QString, Make>& pages()
{
    static const QHash<QString, Make> all{
        {QStringLiteral("Users"),
         [](const AdminRequest& request, NavigationStack& stack) -> QWidget* {
             // This is the one entry that passes the stack on; the others take it unnamed, just to
             // fit the signature of Make.
             return new AdminUsersWidget(request, stack);
         }},
        {QStringLiteral("Sandboxes and nodes"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminSandboxesWidget(request);
         }},
        {QStringLiteral("Premium models"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             // Both model pages are the same widget, and the group given here is what tells them
             // apart.
             return new AdminModelAccessWidget(AdminModelAccess::Group::premium, request);
         }},
        {QStringLiteral("Verified models"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminModelAccessWidget(AdminModelAccess::Group::verified, request);
         }},
        {QStringLiteral("API"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminApiWidget(request);
         }},
        {QStringLiteral("Errors"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminErrorsWidget(request);
         }},
        {QStringLiteral("Rollouts"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminRolloutsWidget(request);
         }},
        {QStringLiteral("Server Vantry"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminVantryWidget(request);
         }},
        {QStringLiteral("Usage"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminUsageWidget(request);
         }},
        {QStringLiteral("System"),
         [](const AdminRequest& request, NavigationStack&) -> QWidget* {
             return new AdminSystemWidget(request);
         }},
    };
    return all;
}

} // namespace

QWidget* adminPage(const QString& title, const AdminRequest& request, NavigationStack& stack)
{
    // Titles are matched exactly, including case, so renaming a row without renaming its key here
    // leads to the placeholder.
    const auto found = pages().constFind(title);
    if (found == pages().constEnd())
        return ScreenRegistry::placeholder(nullptr);
    // Makers are given no parent, so the caller has to put the widget under an owner.
    return (*found)(request, stack);
}
