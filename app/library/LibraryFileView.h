#pragma once

#include "app/chatfiles/ExportedFile.h"
#include "app/library/LibraryFileRequest.h"
#include "app/library/TextEditorRequest.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class ScreenActivity;

// The page of one file of the library: its versions newest first, one of them picked and
// previewed, exported, or quoted into a chat by reference; the chats using the file; a new
// version uploaded from disk; and the text editor on the current version.
class LibraryFileView : public QObject
{
    Q_OBJECT

public:
    explicit LibraryFileView(LibraryFileRequest request, QObject* parent = nullptr);

    // Highest "version" first; an absent number counts as 0 and equal numbers keep their order.
    static QList<Record> newestFirst(QList<Record> versions);
    static QString versionLabel(const Record& version);
    static QString useLabel(const Record& use);
    // The preview of a read answer: its text, else its note, else why there is none.
    static QString previewOf(const Record& answer);

    const LibraryFileRequest& request() const { return m_request; }
    const Record& entry() const { return m_entry; }
    const QList<Record>& versions() const { return m_versions; }
    const QList<Record>& uses() const { return m_uses; }
    const QString& version() const { return m_version; }
    const std::optional<QString>& preview() const { return m_preview; }
    bool copied() const { return m_copied; }
    ScreenActivity& activity() const { return *m_activity; }
    // The picked version's record; empty when none is picked.
    Record selected() const;
    // The entry as it reads for the picked version: what export and the reference address.
    Record current() const;
    bool editable() const;
    QString indexError() const { return selected().text(QStringLiteral("indexError")); }

    // The page came into view: the first time it loads versions and uses.
    void appear();
    QCoro::Task<void> reload();
    void pick(const QString& version);
    QCoro::Task<void> read();

    void exportVersion();
    const std::optional<ExportedFile>& exported() const { return m_export; }
    QString exportName() const;
    // Writes the export to `path` ("" when the person cancelled) and forgets it.
    void finishExport(const QString& path);
    void copyReference();
    // `path` is the picked file; "" when the person cancelled.
    void uploadVersion(const QString& path);
    // The editor on the newest version; each of its saves reloads this page.
    TextEditorRequest editRequest();

Q_SIGNALS:
    void changed();

private:
    void startRead();
    QCoro::Task<void> downloading(Record current);
    QCoro::Task<void> uploading(QString path);

    LibraryFileRequest m_request;
    ScreenActivity* m_activity;
    Record m_entry;
    QList<Record> m_versions;
    QList<Record> m_uses;
    QString m_version;
    std::optional<QString> m_preview;
    std::optional<ExportedFile> m_export;
    bool m_copied = false;
    bool m_appeared = false;
    // The newest reload and the newest read; an older one writes nothing.
    quint64 m_reloads = 0;
    quint64 m_reads = 0;
};
