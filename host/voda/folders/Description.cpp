/*
 * Rethrows the stored exception to sort it by type, specific types before std::exception;
 * `failure` must not be null, as rethrowing that is undefined.
 */
#include "host/voda/folders/Description.h"

#include "client/api/TransportError.h"
#include "host/HostError.h"

QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HostError& error) {
        return error.message();
    } catch (const TransportError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown failure.");
}
