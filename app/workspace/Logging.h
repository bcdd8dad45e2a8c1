#pragma once

#include <QLoggingCategory>

// The workspace's logging areas. Only warnings show unless the rules ask for more, e.g.
// QT_LOGGING_RULES="velquarin.app.*=true".
Q_DECLARE_LOGGING_CATEGORY(lcLiveFeed)
