#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcorotask.h>

class VudiAPI;

// "Publish files": browses a finished run's workspace folder by folder, starting in "outputs",
// and publishes up to 10 chosen files of at most 25 MiB each to the run's project. The choice
// survives moving between folders.
class ResearchPublish : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<QCoro::Task<void>()>;

    static constexpr qsizetype mostFiles = 10;
    static constexpr qint64 largestFile = 26'214'400;

    // `project` is the name of the run's project.
    ResearchPublish(std::shared_ptr<VudiAPI> api, Record run, QString project, Done done,
                    std::function<void()> dismiss, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const QString& project() const { return m_project; }
    // Relative to the run's workspace, without leading or trailing "/"; empty for its top.
    const QString& folder() const { return m_folder; }
    // The folders and files of the folder shown, each with its relative "path".
    const QList<Record>& entries() const { return m_entries; }
    const QStringList& chosen() const { return m_chosen; }

    QString header() const;
    QString footer() const;
    bool showsEmpty() const;
    // The parent of the folder shown; the top for a one-part folder.
    QString parentFolder() const;
    bool isChosen(const Record& entry) const;
    // A chosen file can always be taken out; another only while there is room and it is small
    // enough (a size the server did not give is the server's to judge).
    bool canToggle(const Record& entry) const;
    void toggle(const Record& entry);

    // Only the latest listing changes the folder, the entries and busy.
    QCoro::Task<void> load(QString path);
    void open(const QString& path);
    QCoro::Task<void> publish();
    void startPublish();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    Record m_run;
    QString m_project;
    Done m_done;
    std::function<void()> m_dismiss;
    ScreenActivity m_activity;
    QString m_folder = QStringLiteral("outputs");
    QList<Record> m_entries;
    QStringList m_chosen;
    // The number of the latest listing.
    int m_request = 0;
};
