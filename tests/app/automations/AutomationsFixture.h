#pragma once

#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QLocale>
#include <time.h>

using namespace Qt::StringLiterals;

// The automations screens over a workspace of the fake server, with the device's zone pinned
// to Tokyo and the wording to US English, so times read the same on every machine.
class AutomationsFixture : public WorkspaceFixture
{
protected:
    AutomationsFixture()
    {
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        m_zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    ~AutomationsFixture() override
    {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
        QLocale::setDefault(QLocale::system());
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

private:
    bool m_hadZone = false;
    QByteArray m_zone;
};

inline Record automationRecord(const char* fields)
{
    return Record(QJsonDocument::fromJson(QByteArray(fields)).object());
}
