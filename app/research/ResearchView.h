#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/research/ResearchRequest.h"
#include "client/api/Record.h"
#include "client/async/TaskSlot.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <optional>
#include <qcorotask.h>

class Cancellation;

// "Research": whether a notebook is connected and on, the notebook tasks waiting to start and
// the research runs, all from one read that repeats 10 seconds after the previous one ended
// while the page is shown. It sends no writes.
class ResearchView : public QObject
{
    Q_OBJECT

public:
    explicit ResearchView(ResearchRequest context, QObject* parent = nullptr);

    const ResearchRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // The last good answer; none until a load succeeded.
    const std::optional<Record>& data() const { return m_data; }

    // What "Your Vantry" says of the answer, and whether it offers to connect a notebook.
    static QString notebookText(const Record& answer);
    static bool offersConnect(const Record& answer);
    // "Open Vantry", when the answer names a notebook of the person's own with a web address.
    static std::optional<QUrl> notebookLink(const Record& answer);
    // The red line of a notebook the server could not read; empty when it could.
    static QString readError(const Record& answer);
    // The notebook tasks waiting to start, in the answer's order.
    static QList<Record> queued(const Record& answer);
    static QString emptyRuns(const Record& answer);
    // The second line of a run's row: its state word and when it started.
    static QString runLine(const Record& run);

    // Only the newest-started load writes what it read.
    QCoro::Task<void> load();
    // The refresh action.
    void reload();
    // The page is shown: loads now and again 10 seconds after each load ended.
    void startReloading();
    // The page is no longer shown: no request is sent from now on.
    void stopReloading();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> reloadLoop(Cancellation cancellation);

    ResearchRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    std::optional<Record> m_data;
    TaskSlot m_loop{QStringLiteral("reloading research")};
};
