/*
 * Sends a key request and returns the secret from its answer, or throws the caller's uncertain
 * error when no secret could be obtained and the server did not plainly refuse.
 */
#include "app/keys/IssuedSecret.h"

#include "client/api/Change.h"
#include "client/api/VudiAPI.h"

QCoro::Task<ApiKeyAction::Issued> issuedSecret(Change request, std::shared_ptr<VudiAPI> api,
                                               VudiError uncertain)
{
    std::optional<ApiKeyAction::Issued> issued;
    try {
        const Record answer = co_await request.send(*api);
        issued = ApiKeyAction::secret(answer);
    } catch (const VudiError& error) {
        // A 4xx status such as 403 is a refusal and keeps its own error; a 500, a lost connection
        // or an unreadable answer ends as uncertain.
        if (error.status() >= 400 && error.status() <= 499)
            throw;
    } catch (...) {
    }
    if (!issued)
        throw uncertain;
    co_return *issued;
}
