#pragma once

#include <QFile>
#include <QTemporaryDir>

// A folder of the test's own in which, once refused, nothing can be written any more, as on a
// full disk: what was saved there stays as it was. Root writes there all the same, so a test
// asks refuses() before it counts on it.
class ReadOnlyFolder
{
public:
    ~ReadOnlyFolder() { allow(); }

    QString filePath(const QString& name) const { return m_folder.filePath(name); }

    void refuse() { setWritable(false); }
    void allow() { setWritable(true); }

    // Whether a file can be made in the folder now.
    bool refuses() const
    {
        QFile probe(filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    void setWritable(bool writable)
    {
        QFile::setPermissions(m_folder.path(),
                              QFile::ReadOwner | QFile::ExeOwner |
                                  (writable ? QFile::WriteOwner : QFile::Permissions()));
    }

    QTemporaryDir m_folder;
};
