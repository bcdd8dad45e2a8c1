/*
 * Describes the Node.js release to install and where its archive lies. platformKey() and version()
 * make up the folder name, and archiveUrl() builds the download path from that, so a new version
 * changes both.
 */
#include "host/runtime/NodeRelease.h"

#include <QtGlobal>

QString NodeRelease::version()
{
    return QStringLiteral("v24.21.0");
}

const NodeRelease& NodeRelease::official()
{
    // The keys have the form platformKey() returns; a key with "unknown" in it has no entry here.
    static const NodeRelease release{
        QUrl(QStringLiteral("https://nodejs.org")),
        {
            {QStringLiteral("darwin-arm64"),
             QStringLiteral("bed7eea5325e1108f32ce5228ddd6a5f0f08a499ee42aa7442aea583702f6057")},
            {QStringLiteral("darwin-x64"),
             QStringLiteral("1462cb3b3046b815cf8ea436d3da450ec1a9f11dac7e5a46b0ada5305d7e8097")},
            {QStringLiteral("linux-x64"),
             QStringLiteral("6e1db87ef58b8819e5d5402eff1536491b18edd8eb7bee5ef7897876e88dc5ff")},
            {QStringLiteral("linux-arm64"),
             QStringLiteral("724282c3b43aec998aa9527380465b45d229e021b58035f5f4f63095eabfe5d5")},
        },
    };
    return release;
}

// Chosen when the host is compiled: an x64 build reports x64 even when it runs translated on an
// arm64 machine.
QString NodeRelease::platformKey()
{
#if defined(Q_OS_MACOS)
    const QString system = QStringLiteral("darwin");
#elif defined(Q_OS_LINUX)
    const QString system = QStringLiteral("linux");
#else
    const QString system = QStringLiteral("unknown");
#endif
#if defined(Q_PROCESSOR_X86_64)
    const QString processor = QStringLiteral("x64");
#elif defined(Q_PROCESSOR_ARM_64)
    const QString processor = QStringLiteral("arm64");
#else
    const QString processor = QStringLiteral("unknown");
#endif
    return system + QLatin1Char('-') + processor;
}

QString NodeRelease::folderName()
{
    return QStringLiteral("node-") + version() + QLatin1Char('-') + platformKey();
}

QUrl NodeRelease::archiveUrl() const
{
    QUrl url = site;
    // For linux-x64 the path is /dist/v24.21.0/node-v24.21.0-linux-x64.tar.gz. setPath() replaces
    // any path that `site` had.
    url.setPath(QStringLiteral("/dist/") + version() + QLatin1Char('/') + folderName() +
                QStringLiteral(".tar.gz"));
    return url;
}
