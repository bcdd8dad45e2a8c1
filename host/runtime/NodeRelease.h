#pragma once

#include <QMap>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

// Where the host gets its Node runtime and how it knows the archive is the real one. Production
// code uses `official()` only; tests build their own to serve an archive from loopback.
struct NodeRelease
{
    // "v24.21.0"
    static QString version();

    // The distribution site: the archive is fetched from <site>/dist/<version>/<archive name>.
    QUrl site;
    // Platform key ("linux-x64") to the SHA-256 of that platform's archive, lower-case hex.
    QMap<QString, QString> digests;
    // The certificates trusted for the download.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();

    // The Node project's own site and the digests of its published checksums.
    static const NodeRelease& official();

    // The platform this host was built for, as the archives name it ("linux-x64").
    static QString platformKey();
    // "node-v24.21.0-" followed by the platform key: the archive's top folder.
    static QString folderName();
    // The archive's address on this release's site.
    QUrl archiveUrl() const;
};
