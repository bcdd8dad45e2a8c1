#pragma once

#include "client/async/Cancellation.h"

#include <functional>
#include <qcorotask.h>

class Workspace;

// Reads the signed-in account of `workspace` again; once the workspace is gone, reads nothing.
std::function<QCoro::Task<void>(Cancellation)> accountReader(Workspace& workspace);
