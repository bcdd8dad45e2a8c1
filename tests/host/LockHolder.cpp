// Takes the single-host lock of the home given as argument, says "locked" on standard output
// and holds the lock until it is killed or its standard input closes (the test is gone).
// "hold-with-child" first starts a detached child that outlives it and adds the child's
// process id to the line.
#include "host/HostError.h"
#include "host/store/HomeLock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    QTextStream out(stdout);

    if (mode == QLatin1String("idle")) {
        for (;;)
            ::pause();
    }

    try {
        HomeLock::acquire(arguments.value(2));
    } catch (const HostError& error) {
        out << "error " << error.message() << Qt::endl;
        return 1;
    }

    if (mode == QLatin1String("hold-with-child")) {
        qint64 child = 0;
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("idle")}, {}, &child)) {
            out << "error could not start the child" << Qt::endl;
            return 1;
        }
        out << "locked " << child << Qt::endl;
    } else {
        out << "locked" << Qt::endl;
    }
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
