#pragma once

#include "host/files/Folders.h"
#include "host/files/Git.h"
#include "tests/host/ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A private world for Git: a temporary folder with its own HOME, temporary folder and host home,
// no system configuration, and a committer, so the person's own Git setup never matters.
class GitSandbox
{
public:
    GitSandbox()
        : m_base(Folders::realPath(m_root.path()).value_or(m_root.path())),
          m_noSystem("GIT_CONFIG_NOSYSTEM", QByteArray("1")),
          m_noGlobal("GIT_CONFIG_GLOBAL", std::nullopt),
          m_home("HOME", QFile::encodeName(folder(QStringLiteral("person")))),
          m_xdg("XDG_CONFIG_HOME", QFile::encodeName(folder(QStringLiteral("person/.config")))),
          m_temporary("TMPDIR", QFile::encodeName(folder(QStringLiteral("tmp")))),
          m_hostHome("VELQUARIN_HOST_HOME", QFile::encodeName(m_base + QStringLiteral("/host")))
    {
        write(QStringLiteral("person/.gitconfig"),
              "[user]\n\tname = Test Person\n\temail = person@example.invalid\n"
              "[init]\n\tdefaultBranch = main\n");
    }

    // Absolute and canonical.
    QString path(const QString& name) const { return m_base + QLatin1Char('/') + name; }
    QString folder(const QString& name) const
    {
        QDir().mkpath(path(name));
        return path(name);
    }
    QString hostHome() const { return path(QStringLiteral("host")); }
    QString temporary() const { return path(QStringLiteral("tmp")); }

    // Writes a file below the sandbox, making its folders.
    QString write(const QString& name, const QByteArray& content) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(file);
        out.write(content);
        return file;
    }

    // Runs Git and expects it to succeed; gives its output without the final newline.
    static QString git(const QStringList& arguments, const QString& cwd)
    {
        const std::optional<QString> out = Git::text(arguments, cwd);
        EXPECT_TRUE(out.has_value()) << qPrintable(arguments.join(QLatin1Char(' ')));
        return out.value_or(QString());
    }

    // A new repository folder (not yet with any commit).
    QString repository(const QString& name = QStringLiteral("repo")) const
    {
        const QString root = folder(name);
        git({QStringLiteral("init"), QStringLiteral("-q")}, root);
        return root;
    }

    // Commits everything in the repository; gives the commit id.
    static QString commitAll(const QString& repo, const QString& message = QStringLiteral("work"))
    {
        git({QStringLiteral("add"), QStringLiteral("-A")}, repo);
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
             QStringLiteral("-m"), message},
            repo);
        return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo);
    }

    // The temporary index files left in the sandbox's temporary folder.
    QStringList leftIndexes() const
    {
        return QDir(temporary())
            .entryList({QStringLiteral("velquarin-index-*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System);
    }

private:
    QTemporaryDir m_root;
    QString m_base;
    ScopedVariable m_noSystem;
    ScopedVariable m_noGlobal;
    ScopedVariable m_home;
    ScopedVariable m_xdg;
    ScopedVariable m_temporary;
    ScopedVariable m_hostHome;
};
