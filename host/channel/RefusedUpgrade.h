#pragma once

#include <QByteArray>

class QWebSocket;

// The body of the answer with which the server refused a WebSocket upgrade. QWebSocket reads
// the answer's head, then reports the refusal with only its status; the body is still unread
// on the connection at that moment. Call it from the socket's error signal; empty when nothing
// is left.
QByteArray refusedUpgradeBody(QWebSocket* socket);
