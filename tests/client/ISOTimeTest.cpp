/*
 * Checks ISOTime in both directions: date() turns text into a UTC time or nothing, and text()
 * writes a time as UTC. Reading is driven by a table in which each row becomes its own test, while
 * writing is checked with fixed times and a round trip through date().
 */
#include "client/actions/ISOTime.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millis = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millis), Qt::UTC);
}

// An empty `expected` means that the text must be refused.
struct Reading
{
    const char* text;
    std::optional<QDateTime> expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Reading. It makes a failing row show its text.
void PrintTo(const Reading& row, std::ostream* out)
{
    *out << '"' << row.text << '"';
}

class ISOTimeReading : public testing::TestWithParam<Reading>
{};

TEST_P(ISOTimeReading, ReadsOnlyTheInternetDateTimeForm)
{
    const std::optional<QDateTime> read = ISOTime::date(QString::fromUtf8(GetParam().text));
    // Once both sides agree on having a value, checking `read` alone is enough to dereference
    // both.
    ASSERT_EQ(read.has_value(), GetParam().expected.has_value());
    if (read) {
        EXPECT_EQ(*read, *GetParam().expected);
        // QDateTime compares instants, so equal times may still differ in time spec; this needs
        // its own check.
        EXPECT_EQ(read->timeSpec(), Qt::UTC);
    }
}

// Offsets are taken off to reach UTC: 00:15 at +01:00 is 23:15 the day before. Fractions are cut
// to milliseconds, not rounded, so .123987654 gives 123. Year 0000 is expected as -1 because QDate
// has no year zero. The refused rows include second 60, lower-case letters, and digits or a Z from
// outside ASCII.
INSTANTIATE_TEST_SUITE_P(
    Times, ISOTimeReading,
    testing::Values(
        Reading{"2025-03-01T12:00:00Z", utc(2025, 3, 1, 12, 0, 0)},
        Reading{"2025-03-01T12:00:00.250Z", utc(2025, 3, 1, 12, 0, 0, 250)},
        Reading{"2025-03-01T12:00:00.5Z", utc(2025, 3, 1, 12, 0, 0, 500)},
        Reading{"2025-03-01T12:00:00.123987654Z", utc(2025, 3, 1, 12, 0, 0, 123)},
        Reading{"2025-03-01T14:30:00+02:30", utc(2025, 3, 1, 12, 0, 0)},
        Reading{"2025-03-01T23:30:00-01:00", utc(2025, 3, 2, 0, 30, 0)},
        Reading{"2025-03-01T00:15:00.75+01:00", utc(2025, 2, 28, 23, 15, 0, 750)},
        Reading{"2024-02-29T23:59:59Z", utc(2024, 2, 29, 23, 59, 59)},
        Reading{"2025-03-01T12:00:00-00:00", utc(2025, 3, 1, 12, 0, 0)},
        Reading{"0000-01-01T00:00:00Z", QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC)},
        Reading{"2025-03-01", std::nullopt}, Reading{"", std::nullopt},
        Reading{"2025-03-01T12:00Z", std::nullopt}, Reading{"2025-03-01T12:00:00", std::nullopt},
        Reading{"2025-03-01 12:00:00Z", std::nullopt},
        Reading{"2025-03-01t12:00:00z", std::nullopt}, Reading{"20250301T120000Z", std::nullopt},
        Reading{"2025-3-01T12:00:00Z", std::nullopt},
        Reading{"+2025-03-01T12:00:00Z", std::nullopt},
        Reading{" 2025-03-01T12:00:00Z", std::nullopt},
        Reading{"2025-03-01T12:00:00Z\n", std::nullopt},
        Reading{"2025-03-01T12:00:00ZZ", std::nullopt},
        Reading{"2025-03-01T12:00:00.Z", std::nullopt},
        Reading{"2025-03-01T12:00:00,5Z", std::nullopt},
        Reading{"2025-03-01T12:00:00+0200", std::nullopt},
        Reading{"2025-03-01T12:00:00+02", std::nullopt},
        Reading{"2025-03-01T12:00:00+24:00", std::nullopt},
        Reading{"2025-03-01T12:00:00+02:60", std::nullopt},
        Reading{"2025-02-29T12:00:00Z", std::nullopt},
        Reading{"2025-13-01T12:00:00Z", std::nullopt},
        Reading{"2025-00-01T12:00:00Z", std::nullopt},
        Reading{"2025-04-31T12:00:00Z", std::nullopt},
        Reading{"2025-03-01T24:00:00Z", std::nullopt},
        Reading{"2025-03-01T12:60:00Z", std::nullopt},
        Reading{"2016-12-31T23:59:60Z", std::nullopt},
        Reading{"\u0662\u0660\u0662\u0665-03-01T12:00:00Z", std::nullopt},
        Reading{"2025-03-01T12:00:00\uFF3A", std::nullopt}));

TEST(ISOTimeTest, WritesUtcWithWholeSeconds)
{
    // 14:30:45.678 at two hours (7200 s) ahead is 12:30:45 UTC. The milliseconds are dropped, as
    // rounding would give 46, so the round trip returns the whole second.
    const QDateTime inZone(QDate(2025, 3, 1), QTime(14, 30, 45, 678), Qt::OffsetFromUTC, 7200);
    EXPECT_EQ(ISOTime::text(inZone), QStringLiteral("2025-03-01T12:30:45Z"));
    EXPECT_EQ(ISOTime::date(ISOTime::text(inZone)), utc(2025, 3, 1, 12, 30, 45));
    EXPECT_EQ(ISOTime::text(utc(2025, 1, 2, 3, 4, 5)), QStringLiteral("2025-01-02T03:04:05Z"));
}

} // namespace
