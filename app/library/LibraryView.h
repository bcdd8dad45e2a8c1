#pragma once

#include "app/chatfiles/ExportedFile.h"
#include "app/library/LibraryRequest.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// One folder of one file library, its trash, or a search through the whole library: the
// entries in the server's order, with new folders, renames, the trash and its restore, uploads
// into the folder and exports of a file. One action runs at a time; others are dropped.
class LibraryView : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<QCoro::Task<void>()>;

    // How long a typed search waits for the text to stand still.
    static constexpr std::chrono::milliseconds debounce{300};

    explicit LibraryView(LibraryRequest request, QObject* parent = nullptr);

    const LibraryRequest& request() const { return m_request; }
    const LibraryLocation& place() const { return m_request.place; }
    const QList<Record>& entries() const { return m_entries; }
    const QString& search() const { return m_search; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& problem() const { return m_problem; }

    // What the screen shows.
    bool showsPlaces() const;
    QList<Record> projects() const;
    bool showsSearch() const { return !place().trash; }
    bool showsAdding() const { return showsSearch() && m_search.isEmpty(); }
    bool showsDone() const;
    QString header() const;
    bool showsEmpty() const { return m_entries.isEmpty() && !m_loading && !m_problem; }
    static bool isFolder(const Record& entry);
    static bool exportable(const Record& entry);
    // The places pushed from here.
    LibraryRequest folder(const Record& entry) const;
    LibraryRequest trash() const;
    LibraryRequest projectRoot(const Record& project) const;

    // The screen came into view: the first time it lists the folder.
    void appear();
    // Searches the typed text once it has stood still; an empty text lists the folder at once.
    void setSearch(const QString& text);
    void refresh();
    QCoro::Task<void> load();

    // The name dialog: names a new folder, or renames the entry given to startRename().
    void startNewFolder();
    void startRename(const Record& entry);
    const std::optional<Record>& renaming() const { return m_rename; }
    QString dialogTitle() const;
    void saveName(const QString& name);
    void moveToTrash(const Record& entry);
    void restore(const Record& entry);
    // `path` is the picked file; "" when the person cancelled.
    void upload(const QString& path);
    void exportCopy(const Record& entry);
    // The checked bytes of an export, waiting for the save dialog.
    const std::optional<ExportedFile>& exported() const { return m_export; }
    const QString& exportName() const { return m_exportName; }
    // Writes the export to `path` ("" when the person cancelled) and forgets it.
    void finishExport(const QString& path);

    // The runner: drops the work while another runs; a failure becomes the problem line.
    void execute(Work work);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> debounced(Cancellation cancellation);
    QCoro::Task<void> running(Work work);
    QCoro::Task<void> change(std::optional<Record> entry, std::optional<QString> name);
    QCoro::Task<void> uploading(QString path);
    QCoro::Task<void> downloading(Record entry);
    LibraryRequest at(LibraryLocation place, QString title) const;

    LibraryRequest m_request;
    QList<Record> m_entries;
    QString m_search;
    bool m_loading = true;
    bool m_busy = false;
    bool m_appeared = false;
    std::optional<QString> m_problem;
    std::optional<Record> m_rename;
    std::optional<ExportedFile> m_export;
    QString m_exportName;
    // The newest list request; only it applies an answer or ends `loading`.
    quint64 m_load = 0;
    Cancellation m_typing;
};
