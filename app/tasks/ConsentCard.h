#pragma once

#include "app/tasks/TasksRequest.h"
#include "client/actions/ConsentPackage.h"
#include "client/actions/Decision.h"
#include "client/api/Record.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// Where the person decides a waiting task's consent request: send its package into a project,
// run it in a folder on a computer, or deliver one held message. The decision goes out with
// the package's digest, so the server refuses one about a package that changed since.
class ConsentCard : public QObject
{
    Q_OBJECT

public:
    using Decided = std::function<QCoro::Task<void>()>;

    enum class Mode
    {
        Message,
        Device,
        Project
    };

    // A decision waiting in the confirmation dialog, with the package as it was when asked.
    struct Asking
    {
        Decision decision;
        ConsentPackage package;
    };

    struct Words
    {
        QString title;
        QString message;
    };

    ConsentCard(TasksRequest request, Record task, ConsentPackage package, Decided decided,
                QObject* parent = nullptr);

    // The page reloaded: the same card shows the task and package as they now stand.
    void update(Record task, ConsentPackage package);

    const TasksRequest& request() const { return m_request; }
    const Record& task() const { return m_task; }
    const ConsentPackage& package() const { return m_package; }
    const QString& key() const { return m_key; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& problem() const { return m_problem; }
    const std::optional<Asking>& asking() const { return m_asking; }

    Mode mode() const;
    // The names of the records the task names; none when no record matches.
    std::optional<QString> projectName() const;
    std::optional<QString> deviceName() const;
    std::optional<QString> folderName() const;

    QString header() const;
    QString introduction() const;
    // The pending projects' names, for the block shown in device mode.
    QString pendingNames() const;
    bool showsProjects() const;
    QString allowLabel() const;
    bool offers(const Decision& decision) const;
    QString alwaysProjectLabel() const;
    bool alwaysProjectEnabled() const;
    bool allowProjectsEnabled() const;
    static QString sourceLine(const Record& source);
    QString digestLine() const;
    Words words(const Decision& decision, const ConsentPackage& package) const;

    // The buttons.
    void allow();
    void declineMessage();
    void askDecline();
    void askAllowProjects();
    void prepareAlways();
    // The dialog's first button; closing it any other way dismisses.
    void confirm();
    void dismiss();

    QCoro::Task<void> decide(Decision decision, ConsentPackage package);
    QCoro::Task<void> lookUpRule(ConsentPackage package);

Q_SIGNALS:
    void changed();

private:
    void start();
    void setBusy(bool busy);
    std::optional<QString> name(const QList<Record>& records, const QString& id) const;
    QString projectOrFallback() const;
    QString deviceOrFallback() const;
    QString folderOrFallback() const;

    TasksRequest m_request;
    Record m_task;
    ConsentPackage m_package;
    Decided m_decided;
    QString m_key;
    bool m_busy = false;
    std::optional<QString> m_problem;
    std::optional<Asking> m_asking;
};
