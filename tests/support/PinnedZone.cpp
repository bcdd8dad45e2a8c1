/*
 * Switches the process's zone through TZ, calling tzset after each change so that the C library
 * rereads it.
 */
#include "tests/support/PinnedZone.h"

#include <QLocale>
#include <QtGlobal>
#include <time.h>

PinnedZone::PinnedZone(const char* zone)
    : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_zone(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

PinnedZone::~PinnedZone()
{
    // An unset TZ differs from an empty one.
    if (m_hadZone)
        qputenv("TZ", m_zone);
    else
        qunsetenv("TZ");
    tzset();
    QLocale::setDefault(QLocale::system());
}
