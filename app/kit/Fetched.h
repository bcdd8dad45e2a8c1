#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// What one request brought a screen: its answer, or its failure in the words the screen shows.
struct Fetched
{
    Record answer;
    std::optional<QString> failure;
};

// Sends the request and never throws: any failure, a cancellation included, comes back in
// words. `build` makes the request first, and its own failure comes back the same way.
QCoro::Task<Fetched> fetch(Change request, std::shared_ptr<VudiAPI> api);
QCoro::Task<Fetched> fetch(std::function<Change()> build, std::shared_ptr<VudiAPI> api);
