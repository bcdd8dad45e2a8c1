#pragma once

#include <QLoggingCategory>

// The host's logging areas. Only warnings show unless the rules ask for more, e.g.
// QT_LOGGING_RULES="velquarin.host.*=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcChannel)
Q_DECLARE_LOGGING_CATEGORY(lcGateway)
Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcRuntime)
