#include "app/kit/Dollars.h"

QString dollars(double amount, const QLocale& locale)
{
    const bool otherDollar =
        locale.currencySymbol().contains(QLatin1Char('$')) &&
        locale.currencySymbol(QLocale::CurrencyIsoCode) != QLatin1String("USD");
    const QString symbol = otherDollar ? QStringLiteral("US$") : QStringLiteral("$");
    return locale.toCurrencyString(amount, symbol, 2);
}
