/*
 * Takes the unread bytes from the connection, which is found as the socket's direct child.
 */
#include "host/channel/RefusedUpgrade.h"

#include <QAbstractSocket>
#include <QWebSocket>

QByteArray refusedUpgradeBody(QWebSocket* socket)
{
    auto* connection = socket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
    return connection ? connection->readAll() : QByteArray();
}
