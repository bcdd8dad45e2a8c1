#pragma once

#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PinnedZone.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

// The automations screens over a workspace of the fake server, with the device's zone pinned
// to Tokyo and the wording to US English, so times read the same on every machine.
class AutomationsFixture : public WorkspaceFixture
{
protected:
    PinnedZone pinnedZone{"Asia/Tokyo"};

    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }
};

inline Record automationRecord(const char* fields)
{
    return Record(QJsonDocument::fromJson(QByteArray(fields)).object());
}
