#pragma once

#include "client/actions/ApiKeyAction.h"
#include "client/api/VudiError.h"

#include <memory>
#include <qcorotask.h>

class Change;
class VudiAPI;

// Sends a creation or rotation whose answer carries a key's new secret. A refusal (a 4xx) is
// thrown as it came; any other failure, or an answer whose secret does not check out, may have
// left the key changed without its secret reaching this device, so `uncertain` is thrown.
QCoro::Task<ApiKeyAction::Issued> issuedSecret(Change request, std::shared_ptr<VudiAPI> api,
                                               VudiError uncertain);
