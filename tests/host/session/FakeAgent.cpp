// An agent for the session tests, steered by the test over a local socket. At start it tells
// the test its process id, arguments, working folder, environment and open descriptors (as it
// inherited them, read before anything of its own is opened); then it relays every line read
// on standard input and obeys the test's orders, one JSON object per line:
// {"out": text} and {"err": text} print the text as it is, {"exit": code} exits,
// {"ignoreTerm": true} ignores SIGTERM, {"reading": false|true} stops or resumes reading input;
// each order is acknowledged with {"ack": true} once carried out.
// The socket's name comes from FAKE_AGENT_SOCKET; when the test goes away, so does the agent.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

QJsonArray openDescriptors()
{
    QJsonArray list;
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        list.append(QJsonObject{
            {QStringLiteral("fd"), name.toInt()},
            {QStringLiteral("target"), QFile::symLinkTarget(folder.filePath(name))},
        });
    return list;
}

void writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Listed first: the reading itself and the application open descriptors of their own.
    const QJsonArray descriptors = openDescriptors();
    QCoreApplication application(argc, argv);

    QLocalSocket test;
    test.connectToServer(qEnvironmentVariable("FAKE_AGENT_SOCKET"));
    if (!test.waitForConnected(10'000))
        return 70;
    const auto tell = [&test](const QJsonObject& message) {
        test.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        test.flush();
    };

    QJsonObject environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        environment.insert(name, system.value(name));
    tell(QJsonObject{
        {QStringLiteral("pid"), qint64(::getpid())},
        {QStringLiteral("argv"), QJsonArray::fromStringList(QCoreApplication::arguments())},
        {QStringLiteral("cwd"), QDir::currentPath()},
        {QStringLiteral("env"), environment},
        {QStringLiteral("fds"), descriptors},
    });

    QByteArray input;
    QSocketNotifier reader(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&reader, &QSocketNotifier::activated, [&] {
        char chunk[65536];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            reader.setEnabled(false);
            tell(QJsonObject{{QStringLiteral("eof"), true}});
            return;
        }
        input.append(chunk, n);
        qsizetype end;
        while ((end = input.indexOf('\n')) >= 0) {
            tell(QJsonObject{{QStringLiteral("stdin"), QString::fromUtf8(input.left(end))}});
            input.remove(0, end + 1);
        }
    });

    QByteArray orders;
    QObject::connect(&test, &QLocalSocket::readyRead, [&] {
        orders.append(test.readAll());
        qsizetype end;
        while ((end = orders.indexOf('\n')) >= 0) {
            const QJsonObject order = QJsonDocument::fromJson(orders.left(end)).object();
            orders.remove(0, end + 1);
            if (order.contains(QStringLiteral("out")))
                writeAll(STDOUT_FILENO, order.value(QStringLiteral("out")).toString().toUtf8());
            if (order.contains(QStringLiteral("err")))
                writeAll(STDERR_FILENO, order.value(QStringLiteral("err")).toString().toUtf8());
            if (order.value(QStringLiteral("ignoreTerm")).toBool())
                ::signal(SIGTERM, SIG_IGN);
            if (order.contains(QStringLiteral("reading")))
                reader.setEnabled(order.value(QStringLiteral("reading")).toBool());
            if (order.contains(QStringLiteral("exit")))
                std::_Exit(order.value(QStringLiteral("exit")).toInt());
            tell(QJsonObject{{QStringLiteral("ack"), true}});
        }
    });
    QObject::connect(&test, &QLocalSocket::disconnected, [] { std::_Exit(0); });
    return application.exec();
}
