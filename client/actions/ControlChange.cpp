/*
 * Builds the POST that takes or returns control of a session, sending the controller revision the
 * caller passes in and the fields of the controller that asks, without checking the revision
 * itself.
 */
#include "client/actions/ControlChange.h"

#include "client/api/PathSegment.h"
#include "client/conversation/Controller.h"

Change controlChange(const QString& chat, bool take, qint64 revision, const Controller& controller)
{
    return Change::post(QStringLiteral("/api/voda/sessions/") + pathSegment(chat) +
                            QStringLiteral("/control"),
                        QJsonObject{{QStringLiteral("action"),
                                     take ? QStringLiteral("take") : QStringLiteral("return")},
                                    {QStringLiteral("expectedControllerRevision"), revision},
                                    {QStringLiteral("client"), controller.fields()}});
}
