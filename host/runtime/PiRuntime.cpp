/*
 * Settles which Node executable and which Pi folder to use, each from an environment override or
 * from its installer, and returns them once the Pi version has been checked. Node comes first
 * because the Pi installer runs the npm that lies beside it. An overridden Pi folder goes through
 * the same version check as an installed one. Both installers end in publish, which moves a staged
 * folder into place and settles a race with another install.
 */
#include "host/runtime/PiRuntime.h"

#include "client/api/JsonParseError.h"
#include "host/HostError.h"
#include "host/Logging.h"
#include "host/runtime/InstallFiles.h"
#include "host/store/HostPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <system_error>

QString PiRuntime::piVersion()
{
    // This text also names the install folder, so a new value installs beside the old version. The
    // pinned manifest must change with it, or checkVersion refuses the result.
    return QStringLiteral("1.0.3");
}

QString PiRuntime::piResources()
{
    return QStringLiteral(":/velquarin/pi");
}

namespace {

QString variable(const char* name)
{
    return qEnvironmentVariable(name);
}

QString runtimeFolder(const QString& home)
{
    return home + QStringLiteral("/runtime");
}

// The version as a person would read it: a text without quotes, a number as its digits.
QString plain(const QJsonValue& version)
{
    switch (version.type()) {
    case QJsonValue::String:
        return version.toString();
    case QJsonValue::Double: {
        const double number = version.toDouble();
        // A whole number prints without a fraction, so 2.0 reads "2".
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        // Seventeen digits are enough to tell any two doubles apart: 1.5 stays "1.5", while 1.1
        // reads "1.1000000000000001".
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return version.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(version.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(version.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    // Reached when the manifest has no version or is not a JSON object.
    return QStringLiteral("none");
}

// The slow steps go to the log as well as to whoever listens.
PiRuntime::Log alsoLogged(PiRuntime::Log log)
{
    // The wrapper owns the listener and is itself callable even when the listener is empty, hence
    // the test inside.
    return [log = std::move(log)](const QString& step) {
        qCInfo(lcRuntime).noquote() << step;
        if (log)
            log(step);
    };
}

} // namespace

QString PiRuntime::entry() const
{
    return pi + QStringLiteral("/dist/bundle/rpc-entry.js");
}

QCoro::Task<PiRuntime> PiRuntime::ensure(QString home, Log log, NodeRelease release)
{
    const QString nodeOverride = variable("VELQUARIN_NODE");
    const QString piOverride = variable("VELQUARIN_PI_ROOT");
    const QString runtime = HostPaths::directory(runtimeFolder(home));
    const Log steps = alsoLogged(std::move(log));

    PiRuntime result;
    if (nodeOverride.isEmpty())
        result.node = co_await installNode(runtime, steps, std::move(release));
    else
        result.node = nodeOverride;
    // With a Node override, npm is looked for in the folder of that executable.
    if (piOverride.isEmpty())
        result.pi = co_await installPi(runtime, result.node, steps);
    else
        result.pi = piOverride;
    checkVersion(result.pi);
    qCInfo(lcRuntime).noquote() << "agent runtime: Node" << result.node << "and Pi" << result.pi;
    co_return result;
}

void PiRuntime::checkVersion(const QString& pi)
{
    const QString manifest = pi + QStringLiteral("/package.json");
    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly))
        throw std::system_error(ENOENT, std::generic_category(),
                                "Could not read " + manifest.toStdString());
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a short read
    // from a whole file.
    if (file.error() != QFileDevice::NoError)
        throw std::system_error(EIO, std::generic_category(),
                                "Could not read " + manifest.toStdString());

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonParseError(error);

    // Valid JSON that is not an object, such as an array, counts as having no version and ends as
    // "pi_version", not as a parse error.
    const QJsonValue version = document.isObject()
                                   ? document.object().value(QLatin1String("version"))
                                   : QJsonValue(QJsonValue::Undefined);
    if (version.isString() && version.toString() == piVersion())
        return;
    throw HostError(QStringLiteral("pi_version"),
                    QStringLiteral("Pi ") + piVersion() + QStringLiteral(" is required; ") + pi +
                        QStringLiteral(" has ") + plain(version) + QLatin1Char('.'));
}

void PiRuntime::publish(const QString& stage, const QString& final, const QString& entry)
{
    const QByteArray from = QFile::encodeName(stage);
    const QByteArray to = QFile::encodeName(final);
    // Succeeds when nothing, or only an empty folder, is at the final place; a folder with content
    // makes the rename fail.
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    // Another install finished first; the staged folder stays for its owner's clean-up.
    if (InstallFiles::exists(entry))
        return;
    // Only a folder without its entry gets this far. Discarding before the test above would delete
    // an install that another run had just finished.
    InstallFiles::discard(final);
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    throw HostError(QStringLiteral("install_failed"),
                    QStringLiteral("Could not move the install into ") + final + QLatin1Char('.'));
}
