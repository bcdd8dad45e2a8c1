#pragma once

#include <QString>

// A private copy of a repository's index file in the system's temporary folder, so that Git can
// stage into it without touching the person's own. Removed when the object goes.
class TemporaryIndex
{
public:
    // Creates a new file (never an existing one, mode 0600) holding a copy of `source`. When
    // the copy fails the file is removed again, so that Git starts from an empty index: an empty
    // file is no index to Git.
    explicit TemporaryIndex(const QString& source);
    ~TemporaryIndex();
    TemporaryIndex(const TemporaryIndex&) = delete;
    TemporaryIndex& operator=(const TemporaryIndex&) = delete;

    // False when the file could not be created; the path is then not ours to use.
    bool valid() const { return m_valid; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_valid = false;
};
