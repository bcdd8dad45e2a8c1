/*
 * Checks Words::date against a table of texts, one named test per row. Timestamps carrying a zone
 * come out as a date and time in UTC, an empty text becomes a dash, and text that is not such a
 * timestamp comes back unchanged.
 */
#include "app/kit/Words.h"
#include "tests/support/PinnedZone.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct DateRow
{
    const char* name;
    QString text;
    QString shown;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the row's name instead
// of its raw bytes.
void PrintTo(const DateRow& row, std::ostream* out)
{
    *out << row.name;
}

// The wording in US English at UTC, so the expected texts are fixed.
class WordsDateTest : public testing::TestWithParam<DateRow>
{
protected:
    PinnedZone pinnedZone{"UTC"};
};

} // namespace

TEST_P(WordsDateTest, WordsTheText)
{
    EXPECT_EQ(Words::date(GetParam().text), GetParam().shown);
}

// The offset row proves the conversion: 16:04:05+0100 is 15:04:05 in UTC, so 3:04 PM. Row names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordsDateTest,
    testing::Values(
        DateRow{"whole_seconds", QStringLiteral("2024-01-02T15:04:05Z"),
                QStringLiteral("Jan 2, 2024 3:04 PM")},
        DateRow{"fractional_seconds", QStringLiteral("2024-01-02T15:04:05.678Z"),
                QStringLiteral("Jan 2, 2024 3:04 PM")},
        DateRow{"compact_offset", QStringLiteral("2024-01-02T16:04:05+0100"),
                QStringLiteral("Jan 2, 2024 3:04 PM")},
        DateRow{"empty_is_a_dash", QString(), QStringLiteral("—")},
        DateRow{"no_date_unchanged", QStringLiteral("yesterday"), QStringLiteral("yesterday")},
        DateRow{"untrimmed_unchanged", QStringLiteral(" 2024-01-02T15:04:05Z"),
                QStringLiteral(" 2024-01-02T15:04:05Z")},
        DateRow{"date_only_unchanged", QStringLiteral("2024-01-02"), QStringLiteral("2024-01-02")}),
    [](const testing::TestParamInfo<DateRow>& info) { return std::string(info.param.name); });
