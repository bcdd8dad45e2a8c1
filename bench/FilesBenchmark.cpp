#include "host/files/Files.h"
#include "host/files/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A session folder of its own, with the host's home pointed inside the temporary folder so that
// no real folder of the person is ever looked at.
class Folder
{
public:
    Folder()
    {
        qputenv("VELQUARIN_HOST_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/host")));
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

void listFiveThousandFiles(benchmark::State& state)
{
    const Folder folder;
    for (int i = 0; i < 5000; ++i)
        folder.write(QStringLiteral("file-%1.txt").arg(i), "x");
    const FileSession session = folder.session();
    for (auto _ : state) {
        const FileAnswer answer = Files::answer(QStringLiteral("files/get"), session, {});
        benchmark::DoNotOptimize(answer.payload.size());
    }
}
BENCHMARK(listFiveThousandFiles)->Unit(benchmark::kMillisecond);

void readTwoMebibytes(benchmark::State& state)
{
    const Folder folder;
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
