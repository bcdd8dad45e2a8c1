/*
 * Tells a 403 from other failures by rethrowing the stored exception and catching it by type.
 */
#include "app/board/Forbidden.h"

#include "client/api/VudiError.h"

bool forbidden(const std::exception_ptr& failure)
{
    // std::rethrow_exception must not be given a null pointer.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const VudiError& error) {
        return error.status() == 403;
    } catch (...) {
        return false;
    }
}
