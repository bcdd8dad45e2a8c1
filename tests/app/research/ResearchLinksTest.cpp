/*
 * Checks how links to a notebook's handoff pages are built from a stored address and a task id. A
 * table pairs inputs with the full link or with none, and the loop compares them in encoded form.
 */
#include "app/research/ResearchLinks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ResearchLinksTestLocal {

struct LinkCase
{
    const char* name;
    QString notebook;
    QString task;
    // Empty: no link.
    QString expected;
};

TEST(ResearchLinksTest, OnlyWebAddressesWithAHostMakeLinksAndTheTaskStaysOneSegment)
{
    // Reserved characters in a task are escaped so that it cannot add path segments, a query or a
    // fragment. A task of ".." gets no link, since dots are not changed by escaping and would
    // still step up a level.
    const std::vector<LinkCase> cases{
        {"a task", u"https://vantry.example.com"_s, u"task-42"_s,
         u"https://vantry.example.com/admin/handoffs/task-42"_s},
        {"plain http", u"http://vantry.lan:8080"_s, u"7"_s,
         u"http://vantry.lan:8080/admin/handoffs/7"_s},
        {"a slash in the task", u"https://vantry.example.com"_s, u"../../admin/users"_s,
         u"https://vantry.example.com/admin/handoffs/..%2F..%2Fadmin%2Fusers"_s},
        {"query and fragment marks", u"https://vantry.example.com"_s, u"a?b#c"_s,
         u"https://vantry.example.com/admin/handoffs/a%3Fb%23c"_s},
        {"a dot-dot task", u"https://vantry.example.com"_s, u".."_s, {}},
        {"a file address", u"file:///etc"_s, u"t"_s, {}},
        {"a script", u"javascript:alert(1)"_s, u"t"_s, {}},
        {"no host", u"https://"_s, u"t"_s, {}},
        {"no notebook", QString(), u"t"_s, {}},
        {"not an address", u"vantry.example.com"_s, u"t"_s, {}},
    };
    for (const LinkCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<QUrl> link = ResearchLinks::handoff(row.notebook, row.task);
        if (row.expected.isEmpty()) {
            // The streamed text is evaluated only when the check fails, which is when there is a
            // link to print.
            EXPECT_FALSE(link) << link->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(link);
        // Compared fully encoded, so that `%2F` and `%23` are seen as they stand in the address.
        EXPECT_EQ(link->toString(QUrl::FullyEncoded), row.expected);
    }
    EXPECT_EQ(ResearchLinks::handoffs(u"https://vantry.example.com"_s)->toString(),
              u"https://vantry.example.com/admin/handoffs"_s);
    EXPECT_FALSE(ResearchLinks::handoffs(u"ftp://vantry.example.com"_s));
}

} // namespace ResearchLinksTestLocal
