/*
 * Checks what navigationDecision answers for an address, the place it would load in and the origin
 * the view is bound to. In the table, main frames and new windows are held to the bound origin,
 * while sub frames are judged by their scheme and may show other hosts. With no origin bound, the
 * rows for all three targets expect Cancel. One test body runs over the whole table.
 */
#include "app/web/NavigationPolicy.h"

#include <gtest/gtest.h>

namespace {

struct PolicyRow
{
    const char* name;
    const char* url;
    NavigationTarget target;
    // False makes the test pass std::nullopt in place of an origin.
    bool bound;
    NavigationDecision decision;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace;
// without it a failure would print the row as raw bytes.
void PrintTo(const PolicyRow& row, std::ostream* out)
{
    *out << row.name;
}

class NavigationPolicyTest : public testing::TestWithParam<PolicyRow>
{};

using T = NavigationTarget;
using D = NavigationDecision;

} // namespace

TEST_P(NavigationPolicyTest, Decides)
{
    const PolicyRow& row = GetParam();
    const std::optional<Origin> origin =
        row.bound ? std::optional<Origin>(Origin(QStringLiteral("https://vudi.example:8443")))
                  : std::nullopt;
    EXPECT_EQ(navigationDecision(QUrl(QString::fromUtf8(row.url)), row.target, origin),
              row.decision);
}

// Scheme, host and port all count for a main frame: the address without a port means 443, not
// 8443, and is refused, while VUDI.example matches because host names ignore case. A user name or
// password before the right host is refused too. An empty address is cancelled even with an origin
// bound.
INSTANTIATE_TEST_SUITE_P(
    Navigations, NavigationPolicyTest,
    testing::Values(
        PolicyRow{"main_frame_on_origin", "https://vudi.example:8443/automations", T::MainFrame,
                  true, D::Allow},
        PolicyRow{"main_frame_host_in_other_case", "https://VUDI.example:8443/x", T::MainFrame,
                  true, D::Allow},
        PolicyRow{"new_window_on_origin_loads_here", "https://vudi.example:8443/p/1", T::NewWindow,
                  true, D::LoadHere},
        PolicyRow{"main_frame_other_host", "https://sso.example/login", T::MainFrame, true,
                  D::Refuse},
        PolicyRow{"new_window_other_host", "https://docs.example/", T::NewWindow, true, D::Refuse},
        PolicyRow{"main_frame_other_port", "https://vudi.example/automations", T::MainFrame, true,
                  D::Refuse},
        PolicyRow{"main_frame_user_name", "https://eve@vudi.example:8443/", T::MainFrame, true,
                  D::Refuse},
        PolicyRow{"main_frame_password", "https://eve:pw@vudi.example:8443/", T::MainFrame, true,
                  D::Refuse},
        PolicyRow{"main_frame_plain_http", "http://vudi.example:8443/", T::MainFrame, true,
                  D::Refuse},
        PolicyRow{"main_frame_about", "about:blank", T::MainFrame, true, D::Refuse},
        PolicyRow{"sub_frame_https_other_host", "https://player.example/embed", T::SubFrame, true,
                  D::Allow},
        PolicyRow{"sub_frame_about", "about:blank", T::SubFrame, true, D::Allow},
        PolicyRow{"sub_frame_blob", "blob:https://vudi.example:8443/1f0e", T::SubFrame, true,
                  D::Allow},
        PolicyRow{"sub_frame_plain_http", "http://player.example/embed", T::SubFrame, true,
                  D::Cancel},
        PolicyRow{"sub_frame_data", "data:text/html,hi", T::SubFrame, true, D::Cancel},
        PolicyRow{"sub_frame_scheme_in_capitals", "HTTPS://player.example/", T::SubFrame, true,
                  D::Allow},
        PolicyRow{"no_address", "", T::MainFrame, true, D::Cancel},
        PolicyRow{"unbound_main_frame", "https://vudi.example:8443/", T::MainFrame, false,
                  D::Cancel},
        PolicyRow{"unbound_sub_frame", "https://player.example/", T::SubFrame, false, D::Cancel},
        PolicyRow{"unbound_new_window", "https://vudi.example:8443/", T::NewWindow, false,
                  D::Cancel}),
    [](const testing::TestParamInfo<PolicyRow>& info) { return std::string(info.param.name); });
