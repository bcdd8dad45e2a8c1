#pragma once

#include <QLocale>
#include <QString>

// An amount of US dollars as `locale` writes money: always with cents, and as "US$" where the
// locale's own money is written with "$" but is another currency (Canada, Australia, Mexico).
QString dollars(double amount, const QLocale& locale = QLocale());
