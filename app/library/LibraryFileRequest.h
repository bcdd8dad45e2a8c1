#pragma once

#include "app/library/LibraryRequest.h"
#include "client/api/Record.h"

#include <functional>
#include <qcorotask.h>

// What the page of one library file is built from: the folder's request it was opened from, the
// entry as listed there, and what reloads that folder.
struct LibraryFileRequest
{
    LibraryRequest library;
    Record entry;
    // Awaited after every successful reload of the page.
    std::function<QCoro::Task<void>()> changed;
};
