#pragma once

#include "client/api/Record.h"

#include <QString>

// What a sign-in or a registration gives: the server's whole answer (the account is its "user")
// and the value of the session cookie it issued.
struct SignInAnswer
{
    Record answer;
    QString cookie;
};
