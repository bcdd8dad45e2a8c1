/*
 * Checks that the AdminRead factories yield GET requests on the expected administration paths, and
 * that in these cases only usage adds a query. Each row pairs a lambda, which calls the factory
 * when the case is run, with a Change built by get or getWith.
 */
#include "client/actions/AdminRead.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace AdminReadTestLocal {

// Query items are a field of their own in Change, so the expected path must not contain them.
Change getWith(const QString& path, const QueryItems& query)
{
    return Change{path, QStringLiteral("GET"), std::nullopt, query};
}

TEST(AdminReadTest, ReadsEachAdministrationPage)
{
    const QueryItems today{{QStringLiteral("days"), QStringLiteral("1")}};
    const QueryItems month{{QStringLiteral("days"), QStringLiteral("30")}};
    // The day count travels as text, so usage(30) expects days = "30". Zero stands for all time
    // and must drop the item altogether; sending days=0 would fail the last row.
    expectCases({
        {"people", [] { return AdminRead::users(); }, get(QStringLiteral("/api/admin/users"))},
        {"sandboxes", [] { return AdminRead::sandboxes(); },
         get(QStringLiteral("/api/admin/sandboxes"))},
        {"server limits", [] { return AdminRead::serverLimits(); },
         get(QStringLiteral("/api/admin/server-limits"))},
        {"sandbox nodes", [] { return AdminRead::sandboxNodes(); },
         get(QStringLiteral("/api/admin/sandbox-nodes"))},
        {"server information", [] { return AdminRead::info(); },
         get(QStringLiteral("/api/admin/info"))},
        {"lead agent reach", [] { return AdminRead::tavro(); },
         get(QStringLiteral("/api/admin/tavro"))},
        {"reply caps", [] { return AdminRead::voda(); }, get(QStringLiteral("/api/admin/voda"))},
        {"research notebook", [] { return AdminRead::research(); },
         get(QStringLiteral("/api/admin/research"))},
        {"premium access", [] { return AdminRead::premium(); },
         get(QStringLiteral("/api/admin/premium"))},
        {"verified access", [] { return AdminRead::verified(); },
         get(QStringLiteral("/api/admin/verified"))},
        {"API key policy", [] { return AdminRead::apiKeys(); },
         get(QStringLiteral("/api/admin/api-keys"))},
        {"usage of one day", [] { return AdminRead::usage(1); },
         getWith(QStringLiteral("/api/admin/usage"), today)},
        {"usage of thirty days", [] { return AdminRead::usage(30); },
         getWith(QStringLiteral("/api/admin/usage"), month)},
        {"usage of all time sends no query", [] { return AdminRead::usage(0); },
         get(QStringLiteral("/api/admin/usage"))},
    });
}

} // namespace AdminReadTestLocal
