/*
 * Defines the client's logging categories, silent below warnings by default.
 */
#include "client/Logging.h"

Q_LOGGING_CATEGORY(lcApi, "velquarin.api", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTasks, "velquarin.client.tasks", QtWarningMsg)
