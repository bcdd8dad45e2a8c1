#pragma once

#include "host/runtime/NodeRelease.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The installed agent runtime: the Node executable and the folder of the Pi package, both of
// the pinned versions, kept under the host home's "runtime" folder. Installs are assembled in
// a staging folder beside their final place and moved there with one rename; an install counts
// as present when its entry file exists, so a run either publishes a complete folder or nothing.
//
// The installers suspend while downloading and while a command runs; they take no lock of their
// own, so their caller runs one `ensure` at a time.
struct PiRuntime
{
    using Log = std::function<void(const QString&)>;
    using Environment = QMap<QString, QString>;

    // The Node executable that runs the agent.
    QString node;
    // The Pi package folder (the one holding its "package.json").
    QString pi;

    // The script handed to Node: "dist/bundle/rpc-entry.js" in the Pi package.
    QString entry() const;

    // "1.0.3": the one Pi version the host runs.
    static QString piVersion();
    // Where the host keeps the manifest and lock file that pin the Pi package.
    static QString piResources();

    // Makes sure Node and Pi are installed, honouring VELQUARIN_NODE and VELQUARIN_PI_ROOT
    // (empty counts as unset), and that the Pi package is `piVersion`. `log` hears
    // "Downloading Node v24.21.0…" and "Installing Pi 1.0.3…" before the slow steps.
    static QCoro::Task<PiRuntime> ensure(QString home, Log log = {},
                                         NodeRelease release = NodeRelease::official());

    // Node in `runtime`, downloaded and checked against the release's pinned digest unless an
    // executable bin/node is already there. Returns the executable.
    static QCoro::Task<QString> installNode(QString runtime, Log log, NodeRelease release);

    // The Pi package in `runtime`, installed by `npm ci` from the manifest and lock file in
    // `resources` unless its entry script is already there. Returns the package folder.
    static QCoro::Task<QString> installPi(QString runtime, QString node, Log log,
                                          QString resources = piResources());

    // Runs the program with exactly these arguments (no shell) to its end; its output goes
    // nowhere, its error output and input are the host's. With `env`, the host's environment
    // with those variables set. Throws HostError "install_failed" naming the program and its
    // first argument when it fails.
    static QCoro::Task<void> run(QString executable, QStringList arguments,
                                 std::optional<QString> cwd = std::nullopt,
                                 std::optional<Environment> env = std::nullopt);

    // Moves the staged folder into place. A lost race (the rename fails but `entry` exists) is
    // success; a final folder without its entry is replaced.
    static void publish(const QString& stage, const QString& final, const QString& entry);

    // Throws HostError "pi_version" unless pi/"package.json" says `piVersion`.
    static void checkVersion(const QString& pi);
};
