#include "client/actions/Recurrence.h"

#include <QSet>
#include <gtest/gtest.h>
#include <ostream>

// Found by gtest next to Recurrence, for readable failures.
void PrintTo(const Recurrence& recurrence, std::ostream* out)
{
    static const char* const names[] = {"every", "hourly", "daily", "weekdays", "weekly", "custom"};
    *out << names[static_cast<int>(recurrence.kind())] << "(\"" << recurrence.text().toStdString()
         << "\", day " << recurrence.day() << ", " << recurrence.hour() << ':'
         << recurrence.minute() << ')';
}

namespace {

struct Recognition
{
    const char* cron;
    Recurrence expected;
};

void PrintTo(const Recognition& row, std::ostream* out)
{
    *out << '"' << row.cron << '"';
}

class RecurrenceRecognition : public testing::TestWithParam<Recognition>
{};

TEST_P(RecurrenceRecognition, RecognisesTheShapeOfACronText)
{
    EXPECT_EQ(Recurrence(QString::fromUtf8(GetParam().cron)), GetParam().expected);
}

Recurrence custom(const char* text)
{
    return Recurrence::custom(QString::fromUtf8(text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RecurrenceRecognition,
    testing::Values(
        Recognition{"*/15 * * * *", Recurrence::every(QStringLiteral("*/15 * * * *"))},
        Recognition{"*/15  * * * *", Recurrence::every(QStringLiteral("*/15 * * * *"))},
        Recognition{"  0 */12 *   * *  ", Recurrence::every(QStringLiteral("0 */12 * * *"))},
        Recognition{"0 */2 * * *", Recurrence::every(QStringLiteral("0 */2 * * *"))},
        Recognition{"0 */3 * * *", custom("0 */3 * * *")},
        Recognition{"*/15\t* * * *", custom("*/15\t* * * *")},
        Recognition{"0 9 * * 1-5", Recurrence::weekdays(9, 0)},
        Recognition{"  0 9 * * 1-5 ", Recurrence::weekdays(9, 0)},
        Recognition{"30 * * * *", Recurrence::hourly(30)},
        Recognition{"59 23 * * *", Recurrence::daily(23, 59)},
        Recognition{"0 0 * * 0", Recurrence::weekly(0, 0, 0)},
        Recognition{"15 6 * * 6", Recurrence::weekly(6, 6, 15)},
        Recognition{"+5 07 * * *", Recurrence::daily(7, 5)},
        Recognition{"005 * * * *", Recurrence::hourly(5)},
        Recognition{"-0 * * * *", Recurrence::hourly(0)},
        Recognition{"60 * * * *", custom("60 * * * *")},
        Recognition{"0 24 * * *", custom("0 24 * * *")},
        Recognition{"0 9 * * 7", custom("0 9 * * 7")},
        Recognition{"-1 * * * *", custom("-1 * * * *")},
        Recognition{"0 9 1 * *", custom("0 9 1 * *")},
        Recognition{"0 9 * 1 *", custom("0 9 * 1 *")},
        Recognition{"* 9 * * *", custom("* 9 * * *")},
        Recognition{"0 * * * 1", custom("0 * * * 1")},
        Recognition{"0 * * * 1-5", custom("0 * * * 1-5")},
        Recognition{"0 9 * * 1-6", custom("0 9 * * 1-6")},
        Recognition{"0 9 * * MON", custom("0 9 * * MON")},
        Recognition{"+ 9 * * *", custom("+ 9 * * *")},
        Recognition{"99999999999999999999 * * * *", custom("99999999999999999999 * * * *")},
        Recognition{"0 9 * *", custom("0 9 * *")},
        Recognition{"0 9 * * * *", custom("0 9 * * * *")}, Recognition{"", custom("")},
        Recognition{"   ", custom("   ")}, Recognition{"0\t9\t*\t*\t*", custom("0\t9\t*\t*\t*")},
        Recognition{"0 9 * * *\n", custom("0 9 * * *\n")},
        Recognition{"\u0665 * * * *", custom("\u0665 * * * *")}));

struct Rendering
{
    Recurrence recurrence;
    const char* cron;
};

void PrintTo(const Rendering& row, std::ostream* out)
{
    *out << '"' << row.cron << '"';
}

class RecurrenceRendering : public testing::TestWithParam<Rendering>
{};

TEST_P(RecurrenceRendering, WritesFiveFieldsJoinedBySingleSpaces)
{
    EXPECT_EQ(GetParam().recurrence.cron(), QString::fromUtf8(GetParam().cron));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RecurrenceRendering,
    testing::Values(Rendering{Recurrence::hourly(5), "5 * * * *"},
                    Rendering{Recurrence::daily(7, 0), "0 7 * * *"},
                    Rendering{Recurrence::weekdays(9, 30), "30 9 * * 1-5"},
                    Rendering{Recurrence::weekly(3, 18, 45), "45 18 * * 3"},
                    Rendering{Recurrence(QStringLiteral("+05 007 * * *")), "5 7 * * *"},
                    Rendering{Recurrence::every(QStringLiteral("*/30 * * * *")), "*/30 * * * *"},
                    Rendering{Recurrence(QStringLiteral(" */30  * * * * ")), "*/30 * * * *"},
                    Rendering{custom(" \n0  9 1 * *\t\n"), "0  9 1 * *"}));

TEST(RecurrenceTest, EveryRenderedShapeIsRecognisedAgain)
{
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            QList<Recurrence> shapes{Recurrence::daily(hour, minute),
                                     Recurrence::weekdays(hour, minute)};
            for (int day = 0; day < 7; ++day)
                shapes.append(Recurrence::weekly(day, hour, minute));
            if (hour == 0)
                shapes.append(Recurrence::hourly(minute));
            for (const Recurrence& shape : shapes)
                ASSERT_EQ(Recurrence(shape.cron()), shape) << shape.cron().toStdString();
        }
    }
    for (const Recurrence::Step& step : Recurrence::steps())
        EXPECT_EQ(Recurrence(step.cron), Recurrence::every(step.cron));
}

TEST(RecurrenceTest, OffersTheFivePresetIntervals)
{
    const QList<Recurrence::Step> expected{
        {QStringLiteral("*/15 * * * *"), QStringLiteral("Every 15 minutes")},
        {QStringLiteral("*/30 * * * *"), QStringLiteral("Every 30 minutes")},
        {QStringLiteral("0 */2 * * *"), QStringLiteral("Every 2 hours")},
        {QStringLiteral("0 */6 * * *"), QStringLiteral("Every 6 hours")},
        {QStringLiteral("0 */12 * * *"), QStringLiteral("Every 12 hours")},
    };
    EXPECT_EQ(Recurrence::steps(), expected);
}

TEST(RecurrenceTest, EqualsAndHashesByShapeAndValues)
{
    const QSet<Recurrence> picks{Recurrence::daily(9, 0),
                                 Recurrence::daily(9, 0),
                                 Recurrence::weekdays(9, 0),
                                 Recurrence::weekly(1, 9, 0),
                                 Recurrence::weekly(2, 9, 0),
                                 Recurrence::hourly(0),
                                 custom("0 9 * * *"),
                                 custom("0 9 * * * "),
                                 Recurrence(QStringLiteral("0 9 * * *"))};
    EXPECT_EQ(picks.size(), 7);
    EXPECT_NE(Recurrence::daily(9, 0), Recurrence::daily(0, 9));
    EXPECT_NE(Recurrence::daily(9, 0), custom("0 9 * * *"));
    EXPECT_NE(Recurrence::every(QStringLiteral("*/15 * * * *")), custom("*/15 * * * *"));
}

} // namespace
