#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <qcorotask.h>

// "Continuous work": the runs of one project and whether the person may start one. It only
// reads; the new-run form and the run pages write and then ask it to load again. A 403 takes
// the administrator flag away and empties the list.
class ContinuousView : public QObject
{
    Q_OBJECT

public:
    explicit ContinuousView(BoardRequest request, QObject* parent = nullptr);

    const BoardRequest& request() const { return m_request; }
    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const Record& list() const { return m_list; }
    // Before the first answer, or after an answer with no keys.
    bool waiting() const;
    bool canStart() const;
    QList<Record> runs() const;
    bool showsNoRuns() const;
    static QString rowTitle(const Record& run);

    void reload();
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    BoardRequest m_request;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_load;
    Record m_list;
};
