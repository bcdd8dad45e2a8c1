#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

// The device's folder records at Vudi: where they are, what is sent and what is read of them.
namespace VudiFolders {

// "/api/voda/device/workspaces".
QString listPath();
// The record of one folder. Throws HostError "not_found" when the id is not a valid identifier,
// so that no id can lead the request elsewhere.
QString recordPath(const QString& id);

// The registration of a resolved folder: "displayPath", "canonicalId", "name" (its last path
// component, at most 80 characters) and "gitRoot" when there is one.
QJsonObject registration(const QString& path, const QString& identity,
                         const std::optional<QString>& gitRoot);
// The first `limit` characters of `text`, never splitting one.
QString cut(const QString& text, int limit);

// A grant counts as on at Vudi only when its key holds true.
bool grantOn(const QJsonObject& record, const QString& key);
QString appControl();
QString tavroDelegation();

// The list answer as id → record, skipping elements that are not objects or have no text "id";
// a later duplicate wins. Throws HostError "bad_response" when "workspaces" is not an array.
QMap<QString, QJsonObject> listed(const QJsonObject& answer);

} // namespace VudiFolders
