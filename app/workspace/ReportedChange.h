#pragma once

#include "client/api/Record.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <qcorotask.h>

class Alerts;
struct Change;
class VudiAPI;

// One request of a chat operation: `prepare` builds the change and it is sent, `answered`
// takes the answer; a failure (also of the preparation) goes to `alerts`, then `failed` runs.
// Nothing of it runs once `owner` is gone.
QCoro::Task<void> sendReported(QPointer<QObject> owner, VudiAPI& api, Alerts& alerts,
                               std::function<Change()> prepare,
                               std::function<void(const Record&)> answered,
                               std::function<void()> failed = {});
