#pragma once

#include "app/chatfiles/ExportedFile.h"
#include "app/chatfiles/TransfersRequest.h"
#include "client/actions/TransferAction.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The files and transfers of one server chat: its workspace folder by folder with a text
// preview and uploads, and the transfers of its files to other chats or to this computer, with
// approval by digest and checked saving of an export. One action runs at a time.
class TransfersView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    using Work = std::function<QCoro::Task<void>()>;

    explicit TransfersView(TransfersRequest context, QObject* parent = nullptr);
    ~TransfersView() override;

    const TransfersRequest& context() const { return m_context; }
    QString chatId() const { return m_context.chat.id(); }
    // Uploads and editing belong to an agent chat on the server that no task drives.
    bool uploadAllowed() const;
    bool previewAllowed() const { return !m_context.chat.isVoda(); }

    const QString& directory() const { return m_directory; }
    QString header() const;
    const QList<Record>& entries() const { return m_entries; }
    qint64 more() const { return m_more; }
    QString moreText() const;
    bool showsNoFiles() const { return m_entries.isEmpty() && !m_busy; }
    // An entry's path in the workspace.
    QString pathOf(const Record& entry) const;
    static QString parent(const QString& directory);

    const QList<Record>& targets() const { return m_targets; }
    const QList<Record>& transfers() const { return m_transfers; }
    const QString& file() const { return m_file; }
    const std::optional<QString>& preview() const { return m_preview; }
    const QString& target() const { return m_target; }
    void setTarget(const QString& target);
    const QString& destination() const { return m_destination; }
    void setDestination(const QString& destination);
    const QString& key() const { return m_key; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    // A transfer is in flight: any state but the finished ones and awaiting approval.
    bool pending() const;
    bool polling() const { return m_polling; }

    // The words of a transfer row.
    QString name(const QString& chat) const;
    static QString targetLabel(const Record& target);
    static QString stateText(const Record& transfer);
    static bool awaitsApproval(const Record& transfer);
    static bool cancellable(const Record& transfer);
    static bool savable(const Record& transfer);

    // The person's actions.
    void open(const Record& entry);
    void select(const Record& entry);
    void deselect();
    void up();
    void refresh();
    void showPreview();
    void upload(const QString& localPath);
    void requestTransfer();
    void approve(const Record& transfer);
    void cancelTransfer(const Record& transfer);
    void saveCopy(const Record& transfer);

    // The checked bytes of an export, waiting for the save dialog.
    const std::optional<ExportedFile>& exported() const { return m_export; }
    const QString& exportName() const { return m_exportName; }
    // Writes the export to `path` ("" when the person cancelled) and forgets it.
    void finishExport(const QString& path);

    // The screen came on screen (again): the first time it loads the root; every time it
    // follows the transfers in flight.
    void appear();

    // The runner: drops the call while busy; a failure shows and is reported.
    QCoro::Task<void> perform(Work work);
    QCoro::Task<void> browse(QString path);
    QCoro::Task<void> listing(QString path);
    QCoro::Task<void> history(bool polling);
    QCoro::Task<void> change(TransferAction action, bool start);

Q_SIGNALS:
    void changed();

private:
    void run(Work work, const char* what);
    void setTransfers(QList<Record> transfers);
    void followPending();
    QCoro::Task<void> poll(Cancellation cancellation);
    QCoro::Task<void> previewOf(QString path);
    QCoro::Task<void> uploadFrom(QString localPath);
    QCoro::Task<void> download(Record transfer);

    TransfersRequest m_context;
    QString m_directory;
    QList<Record> m_entries;
    qint64 m_more = 0;
    QList<Record> m_targets;
    QList<Record> m_transfers;
    QString m_file;
    QString m_target;
    QString m_destination;
    QString m_key;
    std::optional<QString> m_problem;
    std::optional<ExportedFile> m_export;
    QString m_exportName;
    bool m_busy = false;
    std::optional<QString> m_preview;
    // Renewed as every action starts, so a polled answer knows one started meanwhile.
    quint64 m_request = 0;
    bool m_appeared = false;
    bool m_polling = false;
    Cancellation m_poll;
};
