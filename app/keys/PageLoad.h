#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/Change.h"
#include "client/api/Record.h"

#include <functional>
#include <memory>
#include <qcorotask.h>

class VudiAPI;

// How a keys page reads its list: `request` is sent under the page's `activity`, and the answer
// goes to `take` unless `page` went away meanwhile.
QCoro::Task<void> loadPage(QObject* page, ScreenActivity& activity, ScreenActivity::Keep keep,
                           Change request, std::shared_ptr<VudiAPI> api,
                           std::function<void(const Record&)> take);
