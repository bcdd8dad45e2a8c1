#pragma once

#include "host/files/FileRequestHost.h"
#include "host/files/FileSession.h"

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <qcorotask.h>

class Clock;

// One file call from Vudi, from the checks before the work to the delivery: the grant and the
// folder's identity are checked before, the answer is computed off the host's thread, and just
// before anything is sent the grant, the session and the folder are checked again, because any
// of them may have changed meanwhile. A failure sends nothing.
class FileRequest
{
public:
    // Work slower than this may have missed a grant change at Vudi: the folders are synced again.
    static constexpr std::chrono::milliseconds slow{1000};

    // Runs on the host's thread; ends there with the call's result after the payload was sent,
    // or throws a HostError. The clock must outlive the task.
    static QCoro::Task<QJsonObject> run(QString method, QJsonObject params, FileSession session,
                                        FileRequestHost host, Clock& clock);
};
