/*
 * Finds the host's home, creates folders, and loads and saves the sign-in state split between a
 * JSON file and the secret store. Saving takes the home lock, writes the secrets, then writes the
 * file without them; reading goes the other way and joins the two only when server and device id
 * agree. File content goes through a temporary file that is flushed and then renamed over the
 * target. Temporary names and the pattern that recognizes leftovers must stay in step.
 */
#include "host/store/HostPaths.h"

#include "host/HostError.h"
#include "host/store/HomeLock.h"
#include "host/store/HostStateJson.h"
#include "host/store/Keychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The slot of a sign-in in progress; the accepted one passes an empty slot name.
const QString pendingSlot = QStringLiteral("#pending");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

std::system_error folderError(int error, const QString& path)
{
    return std::system_error(
        error, std::generic_category(),
        QStringLiteral("Could not create the folder %1").arg(path).toStdString());
}

QString stateFile(bool pending)
{
    return HostPaths::home() +
           (pending ? QStringLiteral("/host-pending.json") : QStringLiteral("/host.json"));
}

HostError unwritable(const QString& message)
{
    return HostError(QStringLiteral("state_unwritable"), message);
}

// The hidden file a write goes through: ".host.json.<UUID>" for "host.json".
QString temporaryName(const QString& fileName)
{
    // Upper case matters: the pattern below accepts only the digits 0-9 and A-F, so a lower-case
    // UUID would never be cleaned up.
    return QLatin1Char('.') + fileName + QLatin1Char('.') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Matches ".host.json.<UUID>" but not "host.json" or ".host.json", so the clean-up spares real
// files.
const QRegularExpression& temporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern;
}

// write may take only part of the data: if 60 of 100 bytes go out, the next round sends 40 from
// offset 60. An interrupted call is repeated; on false, errno still tells the cause.
bool writeAll(int descriptor, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written =
            ::write(descriptor, data.constData() + done, size_t(data.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

QString HostPaths::home()
{
    const QString configured = qEnvironmentVariable("VELQUARIN_HOST_HOME");
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(configured));
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velquarin Host");
}

QString HostPaths::directory(const QString& folder)
{
    // Walks up from the folder to the nearest existing ancestor, then creates downwards. With only
    // "/a" present, "/a/b/c" gives the list "/a/b", "/a/b/c", since each missing path is put in
    // front of its child.
    QStringList missing;
    QString current = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    for (;;) {
        struct stat info = {};
        if (::stat(native(current).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                throw folderError(ENOTDIR, current);
            break;
        }
        // Only a missing entry is worth climbing past; another error, such as denied access, would
        // not be cured by mkdir.
        if (errno != ENOENT)
            throw folderError(errno, current);
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // The root is its own parent, which ends the climb.
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& path : std::as_const(missing)) {
        if (::mkdir(native(path).constData(), 0700) != 0) {
            // Someone else created the folder since the check. It is accepted as it is, and its
            // mode is left alone.
            if (errno != EEXIST)
                throw folderError(errno, path);
            continue;
        }
        // mkdir's mode passes through the umask; the folder must be 0700 exactly.
        if (::chmod(native(path).constData(), 0700) != 0)
            throw folderError(errno, path);
    }
    return folder;
}

QCoro::Task<std::optional<HostState>> HostPaths::load(SecretStore& store)
{
    co_return co_await read(store, stateFile(false), QString());
}

QCoro::Task<std::optional<HostState>> HostPaths::loadPending(SecretStore& store)
{
    co_return co_await read(store, stateFile(true), pendingSlot);
}

// `file` and `slot` are taken by value because a coroutine may outlive its caller's temporaries;
// the store is only referenced.
QCoro::Task<std::optional<HostState>> HostPaths::read(SecretStore& store, QString file,
                                                      QString slot)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    std::optional<HostState> state = HostStateJson::decode(source.readAll());
    source.close();
    if (!state)
        co_return std::nullopt;

    const std::optional<Keychain::Secrets> secrets = co_await Keychain::read(store, slot);
    if (!secrets)
        co_return state;
    // The item and the file are written one after the other, so an interrupted save can leave a
    // new item beside an old file. Tokens of one device are never joined to the state of another.
    if (secrets->server != state->server || secrets->deviceId != state->deviceId)
        co_return std::nullopt;
    state->installationKey = secrets->installationKey;
    state->accessToken = secrets->accessToken;
    state->refreshToken = secrets->refreshToken;
    co_return state;
}

// Works on its own copy of the state, so clearing the secrets below does not touch the caller's.
// They must be copied into `secrets` first and cleared before encoding, or they would be lost or
// land in the file.
QCoro::Task<void> HostPaths::save(SecretStore& store, HostState state, bool pending)
{
    lock();
    const QString file = stateFile(pending);
    const QString slot = pending ? pendingSlot : QString();

    if (!state.deviceId.isEmpty() || !state.refreshToken.isEmpty()) {
        Keychain::Secrets secrets{state.server, state.deviceId, state.installationKey,
                                  state.accessToken, state.refreshToken};
        co_await Keychain::write(store, std::move(secrets), slot);
        state.installationKey.clear();
        state.accessToken.clear();
        state.refreshToken.clear();
        write(HostStateJson::encode(state), file);
        co_return;
    }

    co_await Keychain::remove(store, slot);
    // A file that is already gone is the wanted result. errno is kept first because building the
    // message could change it.
    if (::unlink(native(file).constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        throw unwritable(QStringLiteral("Could not delete %1: %2.").arg(file, systemText(error)));
    }
}

QCoro::Task<void> HostPaths::clearPending(SecretStore& store)
{
    lock();
    // A keyring failure must not stop the file from being deleted. The lock is taken outside the
    // try, so its HostError still reaches the caller.
    try {
        co_await Keychain::remove(store, pendingSlot);
    } catch (const HostError&) {
    }
    ::unlink(native(stateFile(true)).constData());
}

void HostPaths::write(const QByteArray& data, const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.path();
    // The temporary file sits in the target's own folder because rename is atomic only within one
    // file system.
    const QString temporary = folder + QLatin1Char('/') + temporaryName(info.fileName());
    const QByteArray temporaryPath = native(temporary);

    // O_EXCL makes the open fail if the name already exists, so no other file or link is written
    // through.
    const int descriptor = ::open(temporaryPath.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw unwritable(QStringLiteral("Could not write %1.").arg(target));

    // Whatever happens below, no temporary file stays behind (after a rename there is none).
    const auto cleanUp = qScopeGuard([&] { ::unlink(temporaryPath.constData()); });

    // The mode given to open passes through the umask; the file must be 0600 exactly.
    if (::fchmod(descriptor, 0600) != 0) {
        ::close(descriptor);
        throw unwritable(QStringLiteral("Could not write %1.").arg(target));
    }
    // The data must be on disk before the rename, or a power loss could leave the target's name on
    // incomplete content.
    if (!writeAll(descriptor, data) || ::fsync(descriptor) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw unwritable(QStringLiteral("Could not write %1: %2").arg(target, systemText(error)));
    }
    if (::close(descriptor) != 0) {
        const int error = errno;
        throw unwritable(QStringLiteral("Could not write %1: %2").arg(target, systemText(error)));
    }

    if (::rename(temporaryPath.constData(), native(target).constData()) != 0)
        throw unwritable(QStringLiteral("Could not save %1.").arg(target));

    // The rename itself must reach the disk too.
    const int directory = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure from here on is not reported: the target already has its new content.
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

void HostPaths::discardTemporaries(const QString& folder)
{
    // Hidden entries must be asked for, since the temporary names begin with a dot.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!temporaryPattern().match(name).hasMatch())
            continue;
        const QByteArray path = native(folder + QLatin1Char('/') + name);
        struct stat info = {};
        // lstat looks at the entry itself, so a symbolic link with a matching name is left in
        // place.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.constData());
    }
}

// acquire() calls directory() and discardTemporaries() while it holds its mutex, so neither of
// those may call lock().
void HostPaths::lock()
{
    HomeLock::acquire(home());
}
