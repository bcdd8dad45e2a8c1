#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one launch of the agent is given: its configuration folder's files, its environment and
// its command line, all derived from the session's config.
namespace AgentFiles {

// The config's "model" when it is a string, else "SmartModel".
QString modelId(const QJsonObject& config);

// Rewrites "models.json" and "settings.json" (mode 0600) in `folder`, then writes
// "APPEND_SYSTEM.md" when the config's "appendSystem" is a non-empty string and otherwise
// deletes a leftover one. The model key goes into "models.json" only. Throws HostError.
void write(const QString& folder, const QJsonObject& config, quint16 port, const QString& modelKey);

// `inherited` without the host's own variables, with the search path, the proxy exclusions and
// the agent's settings added for this launch.
QProcessEnvironment environment(const QProcessEnvironment& inherited, const QString& folder,
                                quint16 port, const QString& marker);

// The arguments after the executable.
QStringList arguments(const QString& entry, const QString& journal, const QJsonObject& config,
                      const QString& extension);

} // namespace AgentFiles
