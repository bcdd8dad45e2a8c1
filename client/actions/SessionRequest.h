#pragma once

#include "client/api/Change.h"

#include <QString>

// The session's own requests, sent before or beside a workspace: reading the signed-in account
// back, whether the server takes registrations, signing out, and the two steps of a password
// reset. None of them carries an id, so none is refused.
namespace SessionRequest {

Change me();
Change status();
// Without a receipt the body is an empty object.
Change logout(const QString& receipt);
// The address goes out trimmed; the password of a reset goes out exactly as typed.
Change forgotPassword(const QString& email);
Change resetPassword(const QString& token, const QString& password);

} // namespace SessionRequest
