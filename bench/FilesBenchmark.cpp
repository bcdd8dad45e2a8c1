/*
 * Times Files::answer on two requests: listing a folder of 5,000 files and reading one file of
 * Files::readLimit bytes. Each benchmark first builds a Folder, whose temporary directory and
 * environment variable last as long as the object, and takes a FileSession from it, all before the
 * timed loop. The listing benchmark also runs listInC on the same directory in each round, and
 * percentile turns both sets of times into the reported counters.
 */
#include "host/files/Files.h"
#include "host/files/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

// A session folder of its own, with the host's home pointed inside the temporary folder so that
// no real folder of the person is ever looked at.
class Folder
{
public:
    Folder()
    {
        qputenv("VELQUARIN_HOST_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/host")));
        // The work folder does not exist yet, so the path is resolved on its parent and the name
        // appended.
        m_cwd = Folders::realPath(m_root.path()).value_or(m_root.path()) + QStringLiteral("/work");
        QDir().mkpath(m_cwd);
    }
    ~Folder() { qunsetenv("VELQUARIN_HOST_HOME"); }

    void write(const QString& name, const QByteArray& content) const
    {
        QFile file(m_cwd + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    FileSession session() const
    {
        FileSession session;
        session.chatId = QStringLiteral("chat-1");
        session.cwd = m_cwd;
        session.cwdId = Folders::identity(m_cwd);
        return session;
    }

private:
    QTemporaryDir m_root;
    QString m_cwd;
};

// The yardstick for a listing: what a C program does for the same answer (readdir, an lstat of
// each name, a byte-wise sort, the JSON written with snprintf), without the host's checks.
size_t listInC(const char* path)
{
    DIR* folder = opendir(path);
    if (folder == nullptr)
        return 0;
    size_t count = 0;
    size_t capacity = 256;
    char** names = static_cast<char**>(malloc(capacity * sizeof(char*)));
    while (const dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (count == capacity) {
            // Doubling keeps the copying low: 5,000 names grow the array from 256 to 8,192 slots
            // in five steps.
            capacity *= 2;
            names = static_cast<char**>(realloc(names, capacity * sizeof(char*)));
        }
        // The entry belongs to the directory stream and may be overwritten by the next readdir, so
        // the name is copied.
        names[count++] = strdup(entry->d_name);
    }
    qsort(names, count, sizeof(char*), [](const void* a, const void* b) {
        return strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
    });
    // A name of 255 bytes, two numbers of up to 20 characters and about 43 characters of fixed
    // text stay under 384 per entry; the 64 covers the opening and closing text.
    const size_t room = 64 + count * 384;
    char* out = static_cast<char*>(malloc(room));
    size_t used = size_t(snprintf(out, room, "{\"entries\":["));
    for (size_t i = 0; i < count; ++i) {
        struct stat info = {};
        // Looked up relative to the open directory, so the folder must stay open until this loop
        // ends. A symbolic link is described itself, not its target, and so is written as "file".
        fstatat(dirfd(folder), names[i], &info, AT_SYMLINK_NOFOLLOW);
        // The time is in whole milliseconds: 2 s and 500,000,000 ns give 2500.
        used += size_t(snprintf(
            out + used, room - used,
            "%s{\"mtime\":%lld,\"name\":\"%s\",\"size\":%lld,\"type\":\"%s\"}", i > 0 ? "," : "",
            (long long)info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000, names[i],
            (long long)info.st_size, S_ISDIR(info.st_mode) ? "dir" : "file"));
        free(names[i]);
    }
    used += size_t(snprintf(out + used, room - used, "],\"more\":0}"));
    free(names);
    free(out);
    closedir(folder);
    return used;
}

// Takes a copy, so sorting leaves the caller's order alone. The values must not be empty. With ten
// values, 0.5 picks index 5; 1.0 would give index 10 and is clamped to 9, the largest.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// The listing of a folder of 5,000 files, each round beside the C yardstick's round. The goal is
// every round, so the slowest round is reported too.
void listFiveThousandFiles(benchmark::State& state)
{
    const Folder folder;
    for (int i = 0; i < 5000; ++i)
        folder.write(QStringLiteral("file-%1.txt").arg(i), "x");
    const FileSession session = folder.session();
    const QByteArray path = QFile::encodeName(session.cwd);
    std::vector<double> rounds;
    std::vector<double> references;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        // Empty params ask for the session folder itself, whereas readTwoMebibytes names a file in
        // "path".
        const FileAnswer answer = Files::answer(QStringLiteral("files/get"), session, {});
        benchmark::DoNotOptimize(answer.payload.size());
        const auto listed = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(listInC(path.constData()));
        const auto referenced = std::chrono::steady_clock::now();
        // Only the listing counts as the iteration's time; the C round goes to its own counters.
        state.SetIterationTime(std::chrono::duration<double>(listed - begin).count());
        rounds.push_back(std::chrono::duration<double, std::milli>(listed - begin).count());
        references.push_back(
            std::chrono::duration<double, std::milli>(referenced - listed).count());
    }
    state.counters["p50_ms"] = percentile(rounds, 0.5);
    state.counters["max_ms"] = percentile(rounds, 1.0);
    state.counters["c_p50_ms"] = percentile(references, 0.5);
    state.counters["c_max_ms"] = percentile(references, 1.0);
    // A ratio of 2 means the median listing took twice as long as the C median.
    state.counters["ratio"] = percentile(rounds, 0.5) / percentile(references, 0.5);
}
// Without manual time, the C round would be counted in the reported time too.
BENCHMARK(listFiveThousandFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

void readTwoMebibytes(benchmark::State& state)
{
    const Folder folder;
    // The file is exactly readLimit bytes long, the same figure the throughput below is worked out
    // from.
    folder.write(QStringLiteral("big.bin"), QByteArray(Files::readLimit, 'x'));
    const FileSession session = folder.session();
    const QJsonObject params{{QStringLiteral("path"), QStringLiteral("big.bin")}};
    for (auto _ : state) {
        const FileAnswer answer = Files::answer(QStringLiteral("files/get"), session, params);
        benchmark::DoNotOptimize(answer.payload.size());
    }
    state.SetBytesProcessed(state.iterations() * Files::readLimit);
}
BENCHMARK(readTwoMebibytes)->Unit(benchmark::kMillisecond);

} // namespace
