#include "client/actions/ProjectRequest.h"

namespace ProjectRequest {

Change create(const QString& name)
{
    return Change::post(
        QStringLiteral("/api/projects"),
        QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("instructions"), QString()}});
}

} // namespace ProjectRequest
