/*
 * Checks that dollars() writes an amount as US dollars with two decimals, whatever the locale's
 * own currency is, taking only the style from the locale.
 */
#include "app/kit/Dollars.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace DollarsTestLocal {

TEST(DollarsTest, WritesUsDollarsWithCentsInTheLocalesStyle)
{
    // The locale decides the separators, the sign's place and whether "US" is needed. 25.5 is
    // US$25.50 for Canadian English, where a bare $ would mean the local dollar, but $25,50 for
    // Ecuador. The C locale still gets a $ and grouping, so 1234.5 becomes $1,234.50.
    const struct
    {
        const char* name;
        QLocale locale;
        double amount;
        QString written;
    } rows[] = {
        {"US English", QLocale(QLocale::English, QLocale::UnitedStates), 1.5, u"$1.50"_s},
        {"nothing", QLocale(QLocale::English, QLocale::UnitedStates), 0, u"$0.00"_s},
        {"Japanese yen have no cents", QLocale(QLocale::Japanese, QLocale::Japan), 1.5, u"$1.50"_s},
        {"Korean won have no cents", QLocale(QLocale::Korean, QLocale::SouthKorea), 1.5,
         u"$1.50"_s},
        {"Canadian dollars", QLocale(QLocale::English, QLocale::Canada), 25.5, u"US$25.50"_s},
        {"Australian dollars", QLocale(QLocale::English, QLocale::Australia), 25.5, u"US$25.50"_s},
        {"Canadian French", QLocale(QLocale::French, QLocale::Canada), 25.5, u"25,50\u00a0US$"_s},
        {"Mexican pesos", QLocale(QLocale::Spanish, QLocale::Mexico), 25.5, u"US$25.50"_s},
        {"Ecuador pays in US dollars", QLocale(QLocale::Spanish, QLocale::Ecuador), 25.5,
         u"$25,50"_s},
        {"German", QLocale(QLocale::German, QLocale::Germany), 25.5, u"25,50\u00a0$"_s},
        {"no language set (C)", QLocale::c(), 12.345, u"$12.35"_s},
        {"no language set, thousands", QLocale::c(), 1234.5, u"$1,234.50"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dollars(row.amount, row.locale), row.written);
    }
}

} // namespace DollarsTestLocal
