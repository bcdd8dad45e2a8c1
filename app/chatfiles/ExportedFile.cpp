/*
 * Saves downloaded bytes through QSaveFile, so the target changes only at commit(), and cleans up
 * proposed file names.
 */
#include "app/chatfiles/ExportedFile.h"

#include "client/api/Error.h"

#include <QSaveFile>

void ExportedFile::write(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(file.errorString());
    if (file.write(m_bytes) != m_bytes.size()) {
        // Read before cancelWriting(), which sets an error text of its own.
        const QString failure = file.errorString();
        file.cancelWriting();
        throw Error(failure);
    }
    if (!file.commit())
        throw Error(file.errorString());
}

QString ExportedFile::proposedName(const QString& name)
{
    QString kept;
    // "a", a tab and "b.txt" give "ab.txt".
    for (const QChar letter : name)
        if (letter.category() != QChar::Other_Control)
            kept.append(letter);
    if (kept.isEmpty() || kept == QLatin1String(".") || kept == QLatin1String(".."))
        return QStringLiteral("file");
    return kept;
}
