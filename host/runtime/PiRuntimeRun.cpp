/*
 * Runs one program and suspends until it ends, turning a failed start, a crash or a non-zero exit
 * code into a HostError. Two signals lead to one wake-up, and a shared flag tells afterwards which
 * of them it was. Both are connected before the start, so a program that fails at once is still
 * noticed.
 */
#include "host/runtime/PiRuntime.h"

#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"
#include "host/HostError.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

HostError failed(const QString& executable, const QStringList& arguments, int status)
{
    // value(0) gives an empty text when there are no arguments. A failed unpacking reads, for
    // example, "tar -xzf failed (2)."
    return HostError(QStringLiteral("install_failed"),
                     QFileInfo(executable).fileName() + QLatin1Char(' ') + arguments.value(0) +
                         QStringLiteral(" failed (") + QString::number(status) +
                         QStringLiteral(")."));
}

HostError unstartable(const QString& executable, const QString& reason)
{
    return HostError(QStringLiteral("install_failed"), QStringLiteral("Could not start ") +
                                                           executable + QStringLiteral(": ") +
                                                           reason + QLatin1Char('.'));
}

} // namespace

QCoro::Task<void> PiRuntime::run(QString executable, QStringList arguments,
                                 std::optional<QString> cwd, std::optional<Environment> env)
{
    LaterPtr<QProcess> process(new QProcess);
    process->setProgram(executable);
    process->setArguments(arguments);
    if (cwd)
        process->setWorkingDirectory(*cwd);
    if (env) {
        // The environment set below replaces the inherited one entirely, so it starts from the
        // host's; an equal key, such as PATH, is overwritten.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = env->cbegin(); it != env->cend(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
    }
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    // The slots hold their own shares of both objects, so a signal that comes after the coroutine
    // has ended still finds them alive.
    const auto done = std::make_shared<Wakeup>();
    const auto unstarted = std::make_shared<bool>(false);
    QObject::connect(process.get(), &QProcess::finished, [done] { done->fire(); });
    QObject::connect(process.get(), &QProcess::errorOccurred,
                     [done, unstarted](QProcess::ProcessError error) {
                         // After a failed start QProcess sends no finished signal, so this is the
                         // only wake-up then. A crash is followed by finished, and waking here
                         // would be too early to read the exit code.
                         if (error != QProcess::FailedToStart)
                             return;
                         *unstarted = true;
                         done->fire();
                     });
    process->start();
    co_await done->wait();

    // Must come first, because a program that did not start has no exit code to judge.
    if (*unstarted)
        throw unstartable(executable, process->errorString());
    // A crash carries its signal's number as the code, which is never 0.
    const int status = process->exitCode();
    if (process->exitStatus() != QProcess::NormalExit || status != 0)
        throw failed(executable, arguments, status);
}
