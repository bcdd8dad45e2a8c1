#include "host/runtime/ProcTable.h"

#include "client/async/BootAlarm.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPid(const char* name)
{
    if (*name == '\0')
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// Reads a procfs file whole (their sizes are not known in advance); nothing on any failure.
std::optional<QByteArray> slurp(int folder, const char* name)
{
    const int file = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(file);
            errno = error;
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    ::close(file);
    return bytes;
}

constexpr unsigned long kernelThread = 0x00200000; // PF_KTHREAD

// The fields after the command name, which is in parentheses and may hold anything: the state
// letter first, the parent second, the flags seventh, the start twentieth.
QList<QByteArray> fieldsOf(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 1).simplified().split(' ');
}

// Zombies and dead processes are done; kernel threads have no environment to read, and init is
// never a leftover of a launch (orphans only move under it). Neither can carry a marker, and
// without CAP_SYS_PTRACE their environments cannot be read even by root.
bool mayCarryMarker(int pid, const QByteArray& stat)
{
    const QList<QByteArray> fields = fieldsOf(stat);
    if (pid == 1 || fields.size() < 7)
        return false;
    const QByteArray& state = fields[0];
    if (state == "Z" || state == "X" || state == "x")
        return false;
    return (fields[6].toULong() & kernelThread) == 0;
}

// The length of the clock tick that "stat" counts starts in.
std::chrono::nanoseconds tick()
{
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    return std::chrono::nanoseconds(std::chrono::seconds(1)) / (perSecond > 0 ? perSecond : 100);
}

// One file of a process's folder, whole.
std::optional<QByteArray> fileOf(const QString& root, int pid, const char* name)
{
    const QByteArray folderPath = QFile::encodeName(root) + '/' + QByteArray::number(pid);
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    const std::optional<QByteArray> bytes = slurp(folder, name);
    ::close(folder);
    return bytes;
}

} // namespace

ProcTable::ProcTable(QString root, uid_t uid) : m_root(std::move(root)), m_uid(uid)
{}

std::optional<QList<int>> ProcTable::pids()
{
    DIR* listing = ::opendir(QFile::encodeName(m_root).constData());
    if (!listing)
        return std::nullopt;
    QList<int> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isPid(entry->d_name))
            continue;
        const int folder =
            ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat info = {};
        const bool owned = ::fstat(folder, &info) == 0 && info.st_uid == m_uid;
        const std::optional<QByteArray> stat = owned ? slurp(folder, "stat") : std::nullopt;
        ::close(folder);
        // A process that vanished meanwhile has no stat left.
        const int pid = QByteArray(entry->d_name).toInt();
        if (stat && mayCarryMarker(pid, *stat))
            found.append(pid);
    }
    ::closedir(listing);
    return found;
}

ProcessEnvironment ProcTable::environment(int pid)
{
    if (pid <= 0)
        return ProcessEnvironment::gone();
    const std::optional<QByteArray> block = fileOf(m_root, pid, "environ");
    if (block)
        return ProcessEnvironment::of(ProcessEnvironment::parse(*block));
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return ProcessEnvironment::gone();
    return ProcessEnvironment::unreadable();
}

std::optional<ProcessOrigin> ProcTable::origin(int pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> stat = fileOf(m_root, pid, "stat");
    if (!stat)
        return std::nullopt;
    const QList<QByteArray> fields = fieldsOf(*stat);
    if (fields.size() < 20)
        return std::nullopt;
    bool parentRead = false;
    bool startRead = false;
    ProcessOrigin origin;
    origin.parent = fields[1].toInt(&parentRead);
    origin.started = tick() * fields[19].toLongLong(&startRead);
    if (!parentRead || !startRead)
        return std::nullopt;
    return origin;
}

std::chrono::nanoseconds ProcTable::now()
{
    const std::chrono::nanoseconds exact = BootAlarm::now();
    // Down to a whole tick, as the kernel rounds a start: a process started in this very tick
    // shows the same start, not an earlier one.
    return exact - exact % tick();
}

bool ProcTable::kill(int pid)
{
    // 0 and negative ids name whole process groups, or every process.
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

ProcessTable& ProcessTable::system()
{
    static ProcTable table(QStringLiteral("/proc"), ::getuid());
    return table;
}
