#pragma once

#include <QLoggingCategory>

// The client's logging areas. Only warnings show unless the rules ask for more, e.g.
// QT_LOGGING_RULES="velquarin.*=true".
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcTasks)
