/*
 * Checks Origin::contains against a table in which each row pairs a server origin with a URL and
 * the expected verdict. The parameterized test builds both from UTF-8 text and compares the
 * result.
 */
#include "client/api/Origin.h"

#include <gmock/gmock.h>
#include <ostream>

namespace {

struct ContainsRow
{
    const char* origin;
    const char* url;
    bool contained;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContainsRow.
void PrintTo(const ContainsRow& row, std::ostream* out)
{
    *out << row.origin << " holds " << row.url;
}

class OriginContains : public testing::TestWithParam<ContainsRow>
{};

TEST_P(OriginContains, TellsWhetherAUrlBelongsToTheServer)
{
    const Origin origin(QString::fromUtf8(GetParam().origin));
    EXPECT_EQ(origin.contains(QUrl(QString::fromUtf8(GetParam().url))), GetParam().contained);
}

// Scheme, host and port must all match. Case is ignored in scheme and host, and a missing https
// port equals 443, so ":443" matches in both directions. A host that merely begins with the
// origin's host fails, as do URLs with a user name or password and URLs without a host.
INSTANTIATE_TEST_SUITE_P(
    Cases, OriginContains,
    testing::Values(
        ContainsRow{"https://vudi.example.com", "https://vudi.example.com/c/x?q=1#top", true},
        ContainsRow{"https://vudi.example.com", "HTTPS://Vudi.EXAMPLE.com/", true},
        ContainsRow{"https://vudi.example.com", "https://vudi.example.com:443/", true},
        ContainsRow{"https://vudi.example.com:443", "https://vudi.example.com/", true},
        ContainsRow{"https://vudi.example.com:8443", "https://vudi.example.com:8443/x", true},
        ContainsRow{"https://vudi.example.com", "http://vudi.example.com/", false},
        ContainsRow{"https://vudi.example.com", "wss://vudi.example.com/", false},
        ContainsRow{"https://vudi.example.com", "https://vudi.example.com:8443/", false},
        ContainsRow{"https://vudi.example.com:8443", "https://vudi.example.com/", false},
        ContainsRow{"https://vudi.example.com", "https://other.example.com/", false},
        ContainsRow{"https://vudi.example.com", "https://vudi.example.com.evil.test/", false},
        ContainsRow{"https://vudi.example.com", "https://ada@vudi.example.com/", false},
        ContainsRow{"https://vudi.example.com", "https://:pw@vudi.example.com/", false},
        ContainsRow{"https://vudi.example.com", "/c/x", false},
        ContainsRow{"https://vudi.example.com", "https:/c/x", false},
        ContainsRow{"https://[::1]:9000", "https://[::1]:9000/c", true}));

} // namespace
