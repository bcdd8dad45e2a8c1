/*
 * Turns start at login on and off by writing or deleting one desktop entry file, and tells the
 * state by reading that file back. No state is cached, so a change made by another program shows
 * at the next enabled(). Failures to write or delete are thrown as an Error with a readable
 * reason.
 */
#include "platform/XdgAutostart.h"

#include "client/api/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString configFolder(const QString& given)
{
    if (!given.isEmpty())
        return given;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Quoted when needed, with the characters that stay special inside quotes escaped.
QString execArgument(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    // An empty program is not plain either and becomes a pair of quotes, so Exec still holds an
    // argument. As an example, /opt/a b/50% contains a space and a percent sign and comes out as
    // "/opt/a b/50%%".
    bool plain = !program.isEmpty();
    for (const QChar character : program)
        plain = plain && !reserved.contains(character);
    if (plain)
        return program;
    QString quoted;
    for (const QChar character : program) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted.append(u'\\');
        quoted.append(character);
    }
    // A literal percent sign is doubled in Exec, inside quotes too.
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

bool hidden(const QString& file)
{
    // A file that cannot be opened counts as not hidden, so enabled() still says on for it.
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the [Desktop Entry] group counts, and its first Hidden key decides. Spaces around the
    // equals sign are accepted, a longer key such as HiddenX is not, and the value must be exactly
    // "true".
    bool inEntry = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Hidden")) &&
                 line.mid(6).trimmed().startsWith(u'='))
            return line.section(u'=', 1).trimmed() == QLatin1String("true");
    }
    return false;
}

// `reason` comes without a full stop, as one is added here.
Error refused(bool on, const QString& reason)
{
    return Error((on ? QStringLiteral("Could not turn on start at login: ")
                     : QStringLiteral("Could not turn off start at login: ")) +
                     reason + u'.',
                 QStringLiteral("login_item_failed"));
}

} // namespace

LoginItem& LoginItem::system()
{
    static XdgAutostart autostart;
    return autostart;
}

XdgAutostart::XdgAutostart(QString configHome, QString program)
    : m_configHome(std::move(configHome)), m_program(std::move(program))
{}

QString XdgAutostart::file() const
{
    return configFolder(m_configHome) + QStringLiteral("/autostart/com.velquarin.voda.desktop");
}

bool XdgAutostart::enabled() const
{
    const QString path = file();
    return QFileInfo(path).isFile() && !hidden(path);
}

void XdgAutostart::setEnabled(bool on)
{
    const QString path = file();
    if (!on) {
        // Turning off what is already off succeeds silently.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw refused(on, QStringLiteral("%1 could not be removed").arg(path));
        return;
    }
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw refused(on, QStringLiteral("the folder %1 could not be made").arg(folder));
    // Resolved at the time of turning on: if the executable moves later, the entry keeps the old
    // path until it is written again.
    const QString program =
        m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    // QSaveFile writes to a temporary file and replaces the entry only at commit(), so a failed
    // write leaves the earlier entry whole. Replacing the full text also drops any Hidden=true.
    QSaveFile entryFile(path);
    if (!entryFile.open(QIODevice::WriteOnly) || entryFile.write(entry(program)) < 0 ||
        !entryFile.commit())
        throw refused(on, entryFile.errorString());
}

QByteArray XdgAutostart::entry(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velquarin Voda\n"
                          "Exec=%1\n"
                          "Icon=utilities-terminal\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program))
        .toUtf8();
}
