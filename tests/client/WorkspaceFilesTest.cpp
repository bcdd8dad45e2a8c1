/*
 * Checks the GET requests that WorkspaceFiles builds for folder listings, file text, transfers and
 * transfer targets, and that a chat ID which could alter the request path is refused.
 */
#include "client/actions/WorkspaceFiles.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace WorkspaceFilesTestLocal {

const QString chat = QStringLiteral("/api/chats/c1");

// Leaving out the query expects a request with no query items, which is not the same as a path
// item with an empty value.
Change read(const QString& path, const QueryItems& query = {})
{
    return Change{path, QStringLiteral("GET"), std::nullopt, query};
}

TEST(WorkspaceFilesTest, BuildsEachRead)
{
    const QString c1 = QStringLiteral("c1");
    // The path is expected as plain text, so "docs/a b" keeps its slash and space here, with no
    // percent encoding.
    const auto at = [](const char* path) {
        return QueryItems{{QStringLiteral("path"), QString::fromUtf8(path)}};
    };
    expectCases({
        {"the root is sent as an empty path",
         [=] { return WorkspaceFiles::listing(c1, QString()); },
         read(chat + QStringLiteral("/handoff-files"), at(""))},
        {"a folder", [=] { return WorkspaceFiles::listing(c1, QStringLiteral("docs/a b")); },
         read(chat + QStringLiteral("/handoff-files"), at("docs/a b"))},
        {"a file's text", [=] { return WorkspaceFiles::content(c1, QStringLiteral("r.txt")); },
         read(chat + QStringLiteral("/files/content"), at("r.txt"))},
        {"the transfers", [=] { return WorkspaceFiles::transfers(c1); },
         read(chat + QStringLiteral("/file-transfers"))},
        {"the targets", [] { return WorkspaceFiles::targets(); },
         read(QStringLiteral("/api/file-transfer-targets"))},
    });
}

TEST(WorkspaceFilesTest, AChatIdStaysOneSegment)
{
    const Refusal noIdentifier{QStringLiteral("This item has no valid identifier.")};
    // Placed in a path, these would leave an empty segment, climb a level, add a segment, start a
    // query, or hide a slash as %2F.
    for (const QString& id : {QString(), QStringLiteral(".."), QStringLiteral("c1/files"),
                              QStringLiteral("c1?path=x"), QStringLiteral("c1%2F")}) {
        SCOPED_TRACE(id.toStdString());
        // The other arguments are acceptable, so the refusal can come from the ID alone. The
        // targets take no chat ID and are left out.
        expectCases({
            {"listing", [=] { return WorkspaceFiles::listing(id, QString()); }, noIdentifier},
            {"content", [=] { return WorkspaceFiles::content(id, QStringLiteral("a")); },
             noIdentifier},
            {"transfers", [=] { return WorkspaceFiles::transfers(id); }, noIdentifier},
        });
    }
}

} // namespace WorkspaceFilesTestLocal
