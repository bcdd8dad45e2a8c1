#pragma once

#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

class VudiAPI;

// Every event of one agent task, oldest first, fetched page by page. A task id that is not a
// UUID is refused with "This task is not available." before anything is sent; a failed page
// ends the fetch with its error.
QCoro::Task<QList<Record>> taskEvents(VudiAPI& api, QString taskId, Cancellation cancellation = {});
