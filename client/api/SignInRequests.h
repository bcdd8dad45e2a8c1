#pragma once

#include "client/api/SignInAnswer.h"
#include "client/async/Cancellation.h"

#include <QString>
#include <qcorotask.h>

class VudiAPI;

// Sign-in and registration, sent on a client without a session. The session cookie is read
// from the answer, since the client keeps no cookies; an answer without one, or without a user
// id, throws "The server did not issue a sign-in session." even when its status is 200. Errors
// of the request pass unchanged; the password is never part of an error.
QCoro::Task<SignInAnswer> login(VudiAPI& api, QString email, QString password,
                                Cancellation cancellation = {});
QCoro::Task<SignInAnswer> registerAccount(VudiAPI& api, QString name, QString email,
                                          QString password, Cancellation cancellation = {});
