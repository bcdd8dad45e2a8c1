/*
 * Redirects the host home through the environment for one test and restores the earlier value
 * afterwards.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Points VELQUARIN_HOST_HOME at a fresh folder (not yet created) for the life of the object.
class ScopedHostHome
{
public:
    ScopedHostHome()
        : m_hadValue(qEnvironmentVariableIsSet(variable)), m_previous(qgetenv(variable))
    {
        // The constructor saves the old value before this line overwrites it.
        qputenv(variable, QFile::encodeName(path()));
    }

    ~ScopedHostHome()
    {
        // qgetenv gives the same empty result for unset and empty, so the flag decides between
        // restoring and removing.
        if (m_hadValue)
            qputenv(variable, m_previous);
        else
            qunsetenv(variable);
    }

    ScopedHostHome(const ScopedHostHome&) = delete;
    ScopedHostHome& operator=(const ScopedHostHome&) = delete;

    QString path() const { return m_root.path() + QStringLiteral("/home"); }
    QString file(const QString& name) const { return path() + QLatin1Char('/') + name; }
    QString root() const { return m_root.path(); }

private:
    static constexpr const char* variable = "VELQUARIN_HOST_HOME";
    QTemporaryDir m_root;
    bool m_hadValue;
    QByteArray m_previous;
};
