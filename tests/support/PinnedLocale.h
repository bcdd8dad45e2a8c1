#pragma once

#include <QLocale>

// Numbers, dates and money written as in `locale` (US English unless given) while it lives;
// the locale before it comes back after.
class PinnedLocale
{
public:
    explicit PinnedLocale(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        QLocale::setDefault(locale);
    }
    ~PinnedLocale() { QLocale::setDefault(m_before); }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    QLocale m_before;
};
