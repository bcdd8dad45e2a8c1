#pragma once

#include "client/api/Change.h"

#include <QString>

// Creating a project from the chat form; the project screens' own requests are ProjectAction's.
namespace ProjectRequest {

// The name goes out exactly as typed, with empty shared instructions.
Change create(const QString& name);

} // namespace ProjectRequest
