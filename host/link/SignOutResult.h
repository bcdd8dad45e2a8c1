#pragma once

#include <exception>

// How a sign-out went: whether Vudi confirmed the revocation (or there was nothing to revoke),
// and the error of saving the signed-out state here, if any.
struct SignOutResult
{
    bool revoked = true;
    std::exception_ptr local;
};
