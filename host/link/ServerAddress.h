#pragma once

#include <QString>
#include <QUrl>

// The Vudi address of a host sign-in, checked before anything is sent: https anywhere, plain
// http only to this computer. A path, port or query in it are kept; requests replace the path.
// Throws HostError "invalid_input" for an address that is not acceptable.
QUrl serverAddress(const QString& text);
