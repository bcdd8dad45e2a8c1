#pragma once

#include <QByteArray>
#include <QString>

// Bytes handed to the save dialog: written whole to the chosen file or not at all.
class ExportedFile
{
public:
    explicit ExportedFile(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    const QByteArray& bytes() const { return m_bytes; }

    // Writes through a temporary file that replaces `path` only once every byte is on disk; a
    // failure throws the system's description and leaves an existing file as it was.
    void write(const QString& path) const;

    // The name the save dialog proposes for a name from the server: without control
    // characters, and "file" where that leaves "", "." or "..".
    static QString proposedName(const QString& name);

private:
    QByteArray m_bytes;
};
