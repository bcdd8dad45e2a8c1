/*
 * Installs the Pi package by running npm in a staging folder and renaming that whole folder to its
 * versioned place. An entry script already there ends the work early. Otherwise the manifest and
 * lock file are copied in first, because `npm ci` refuses to run without a lock file. The npm used
 * is the one beside the given Node.
 */
#include "host/runtime/PiRuntime.h"

#include "host/HostError.h"
#include "host/runtime/InstallFiles.h"
#include "host/store/HostPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

namespace {

QString rootIn(const QString& runtime)
{
    return runtime + QStringLiteral("/pi-") + PiRuntime::piVersion();
}

QString packageIn(const QString& root)
{
    return root + QStringLiteral("/node_modules/@earendil-works/pi-coding-agent");
}

QString installingText()
{
    return QStringLiteral("Installing Pi ") + PiRuntime::piVersion() + QChar(0x2026);
}

QString stageName()
{
    return QStringLiteral("/.stage-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The manifest and lock file, copied as plain writable files (resources are read-only).
void copyResources(const QString& resources, const QString& stage)
{
    const QString names[] = {QStringLiteral("package.json"), QStringLiteral("package-lock.json")};
    for (const QString& name : names) {
        QFile source(resources + QLatin1Char('/') + name);
        // Either file missing stops the install before npm starts.
        if (!source.open(QIODevice::ReadOnly))
            throw HostError(QStringLiteral("missing_resource"),
                            name + QStringLiteral(" is missing."));
        InstallFiles::write(stage + QLatin1Char('/') + name, source.readAll());
    }
}

QString npmIn(const QString& node)
{
    // For example "/opt/node/bin/node" gives "/opt/node/bin/npm".
    return QFileInfo(node).path() + QStringLiteral("/npm");
}

QStringList ciArguments()
{
    // `ci` installs exactly what the lock file lists, and --ignore-scripts keeps the packages' own
    // install scripts from running.
    return {QStringLiteral("ci"), QStringLiteral("--omit=dev"), QStringLiteral("--ignore-scripts"),
            QStringLiteral("--no-audit"), QStringLiteral("--no-fund")};
}

// Only the Node folder and the system's own, so that npm runs with the Node beside it.
PiRuntime::Environment npmEnvironment(const QString& node)
{
    // npm is a script that finds its interpreter through PATH, so the Node folder must come first.
    // Only PATH is replaced; run keeps the host's other variables.
    return {{QStringLiteral("PATH"), QFileInfo(node).path() + QStringLiteral(":/usr/bin:/bin")}};
}

} // namespace

QCoro::Task<QString> PiRuntime::installPi(QString runtime, QString node, Log log, QString resources)
{
    const QString root = rootIn(runtime);
    const QString pi = packageIn(root);
    // Built only to work out the entry path; nothing is installed at this point.
    const PiRuntime installed{node, pi};
    if (InstallFiles::exists(installed.entry()))
        co_return pi;

    if (log)
        log(installingText());
    const QString stage = HostPaths::directory(runtime + stageName());
    const auto cleanUp = qScopeGuard([stage] { InstallFiles::discard(stage); });
    copyResources(resources, stage);

    QStringList arguments = ciArguments();
    std::optional<QString> folder = stage;
    std::optional<Environment> environment = npmEnvironment(node);
    co_await run(npmIn(node), std::move(arguments), std::move(folder), std::move(environment));
    // Here the stage itself becomes the root, so after a successful move the guard finds nothing
    // to discard; after a lost race it removes the spare copy.
    publish(stage, root, installed.entry());
    co_return pi;
}
