#include "app/kit/Dollars.h"

QString dollars(double amount, const QLocale& locale)
{
    // The C locale writes money with the symbol after the number; without a language of its
    // own, the amount is written the way US dollars are at home.
    if (locale.language() == QLocale::C)
        return dollars(amount, QLocale(QLocale::English, QLocale::UnitedStates));
    const bool otherDollar =
        locale.currencySymbol().contains(QLatin1Char('$')) &&
        locale.currencySymbol(QLocale::CurrencyIsoCode) != QLatin1String("USD");
    const QString symbol = otherDollar ? QStringLiteral("US$") : QStringLiteral("$");
    return locale.toCurrencyString(amount, symbol, 2);
}
