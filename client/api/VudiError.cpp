/*
 * Turns a failed HTTP answer into an exception whose message can be shown as it stands, taking the
 * server's own words where its JSON body has them.
 */
#include "client/api/VudiError.h"

#include "client/api/Record.h"

#include <QJsonDocument>

VudiError::VudiError(QString message, qint64 status, QString code)
    : Error(std::move(message), std::move(code)), m_status(status)
{}

VudiError VudiError::fromAnswer(qint64 status, const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is empty, not JSON or a JSON array becomes an empty record, so the fallback
    // sentence is used.
    const Record answer(document.isObject() ? document.object() : QJsonObject());
    const QString fallback = QStringLiteral("Request failed (HTTP %1).").arg(status);
    return VudiError(answer.text(QStringLiteral("message"), fallback), status,
                     answer.text(QStringLiteral("error")));
}
