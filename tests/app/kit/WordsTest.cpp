#include "app/kit/Words.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <time.h>

namespace {

struct DateRow
{
    const char* name;
    QString text;
    QString shown;
};

void PrintTo(const DateRow& row, std::ostream* out)
{
    *out << row.name;
}

// The wording in US English at UTC, so the expected texts are fixed.
class WordsDateTest : public testing::TestWithParam<DateRow>
{
protected:
    void SetUp() override
    {
        m_zone = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override
    {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
        QLocale::setDefault(QLocale::system());
    }

private:
    QByteArray m_zone;
    bool m_hadZone = false;
};

} // namespace

TEST_P(WordsDateTest, WordsTheText)
{
    EXPECT_EQ(Words::date(GetParam().text), GetParam().shown);
}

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
