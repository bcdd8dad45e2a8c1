#include "app/shell/OpenedFiles.h"

void OpenedFiles::attach(Workspace&)
{}

void OpenedFiles::signOut(bool expired)
{
    // An explicit sign-out drops what was waiting; an expiry keeps it for the next sign-in.
    if (expired || m_files.isEmpty())
        return;
    m_files.clear();
    Q_EMIT filesChanged();
}

void OpenedFiles::open(const QUrl& file)
{
    if (!file.isLocalFile())
        return;
    m_files.append(file);
    Q_EMIT filesChanged();
}
