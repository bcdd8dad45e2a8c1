#pragma once

#include "client/async/Cancellation.h"

#include <QUrl>
#include <qcorotask.h>

class VudiAPI;

// The server's path where an MCP server's OAuth sign-in comes back.
QString mcpOAuthCallbackPath();

// The last step of an MCP server's OAuth sign-in: hands the authorisation server's redirect,
// which the sign-in web view caught at this server's callback address, back to the server.
// True only when the server answers with a redirect that reports the connection as connected.
// A URL that is not this server's callback with a "state" item is refused with "Unexpected
// sign-in address." before anything is sent. The callback's query carries the sign-in's code
// and state, so no error text ever repeats it.
QCoro::Task<bool> finishMcpOAuth(VudiAPI& api, QUrl callback, Cancellation cancellation = {});
