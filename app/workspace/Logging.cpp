/*
 * Defines the live feed's logging category, with info messages off by default.
 */
#include "app/workspace/Logging.h"

Q_LOGGING_CATEGORY(lcLiveFeed, "velquarin.app.livefeed", QtWarningMsg)
