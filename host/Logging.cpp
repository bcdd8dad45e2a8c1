/*
 * Defines the host's logging categories, each enabled from QtWarningMsg up, so their info and
 * debug lines stay off by default.
 */
#include "host/Logging.h"

Q_LOGGING_CATEGORY(lcLink, "velquarin.host.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcChannel, "velquarin.host.channel", QtWarningMsg)
Q_LOGGING_CATEGORY(lcGateway, "velquarin.host.gateway", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "velquarin.host.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRuntime, "velquarin.host.runtime", QtWarningMsg)
