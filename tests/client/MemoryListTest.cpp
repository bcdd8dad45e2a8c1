/*
 * Checks which request each memory listing or search turns into, by comparing values and not by
 * contacting a server. A table row pairs a lambda that calls MemoryList with the Change or Refusal
 * it should yield, and expectCases takes the whole table.
 */
#include "client/actions/MemoryList.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace MemoryListTestLocal {

// Takes what get() makes of the path and replaces just its query, so two expected reads differ in
// path and parameters alone.
Change read(const QString& path, QueryItems query)
{
    Change change = get(path);
    change.query = std::move(query);
    return change;
}

TEST(MemoryListTest, ReadsPagesAndSearchesOfTheRightCollection)
{
    const QString project = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
    const QString projectPath = u"/api/projects/"_s + project + u"/memories"_s;
    // std::nullopt selects the account's own path, whereas QString() is a present but empty
    // project and is refused instead of falling back to it.
    expectCases({
        {"own first page", [] { return MemoryList::page(std::nullopt, {}); },
         read(u"/api/memories"_s, {{u"limit"_s, u"50"_s}})},
        {"own next page", [] { return MemoryList::page(std::nullopt, u"c2"_s); },
         read(u"/api/memories"_s, {{u"limit"_s, u"50"_s}, {u"cursor"_s, u"c2"_s}})},
        {"project page", [&] { return MemoryList::page(project, {}); },
         read(projectPath, {{u"limit"_s, u"50"_s}})},
        {"own search", [] { return MemoryList::search(std::nullopt, u"tea & milk"_s); },
         read(u"/api/memories"_s, {{u"q"_s, u"tea & milk"_s}})},
        {"project search", [&] { return MemoryList::search(project, u"tea"_s); },
         read(projectPath, {{u"q"_s, u"tea"_s}})},
        {"project that leaves its segment", [] { return MemoryList::page(u"../admin"_s, {}); },
         Refusal{u"Select an available project."_s}},
        {"empty project", [] { return MemoryList::search(QString(), u"tea"_s); },
         Refusal{u"Select an available project."_s}},
    });
}

} // namespace MemoryListTestLocal
