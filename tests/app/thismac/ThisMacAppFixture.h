#pragma once

#include "tests/app/AccountFixture.h"
#include "tests/app/thismac/ThisMacFixture.h"
#include "tests/support/FakeVudiDevice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// The whole application over an account session, with the ThisMac controller's own services: the
// device side of the fake server, a folder chooser, a page opener, and real git repositories to
// host.
class ThisMacAppFixture : public AccountFixture
{
protected:
    ThisMacServices hosting()
    {
        return ThisMacServices{.secrets = *keyring,
                               .clock = signInClock,
                               .tls = server.clientTls(),
                               .loginItem = autostart,
                               .folderChooser = chooser,
                               .urlOpener = opener};
    }

    void git(const QStringList& arguments, const QString& folder)
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral("git"), arguments);
        ASSERT_TRUE(process.waitForFinished());
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    }

    // A repository with one commit.
    QString repository(const QString& name)
    {
        const QString folder = QDir(scratch.path()).filePath(name);
        QDir().mkpath(folder);
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
             QStringLiteral("main")},
            folder);
        QFile readme(folder + QStringLiteral("/README.md"));
        readme.open(QIODevice::WriteOnly);
        readme.write("# " + name.toUtf8() + "\n");
        readme.close();
        git({QStringLiteral("add"), QStringLiteral(".")}, folder);
        git({QStringLiteral("-c"), QStringLiteral("user.name=Ana"), QStringLiteral("-c"),
             QStringLiteral("user.email=ana@example.com"), QStringLiteral("commit"),
             QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")},
            folder);
        return QDir(folder).canonicalPath();
    }

    QTemporaryDir scratch;
    // Near the real time: the host uses the tokens issued in virtual time in real time.
    ManualClock signInClock{QDateTime::currentDateTimeUtc()};
    FakeVudiDevice device{server};
    FakeFolderChooser chooser;
    RecordingUrlOpener opener;
};
