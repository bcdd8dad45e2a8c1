#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/research/ResearchRequest.h"
#include "client/api/Record.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The page of one research run: its state, start, attempt, reason, project and published
// files; opening its chat and its notebook task; and, once accepted, the way to a follow-up and
// to publishing. A run that has not ended can be stopped. The copy of the run changes only
// through this page's own reload.
class ResearchRunView : public QObject
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;

    // `connected`: the list's answer says research is available. `close` closes the research
    // sheet; `changed` reloads the list.
    ResearchRunView(ResearchRequest context, Record run, bool connected,
                    std::function<void()> close, Changed changed, QObject* parent = nullptr);

    const ResearchRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const Record& run() const { return m_run; }
    bool connected() const { return m_connected; }

    // The first of the account's projects with the run's "projectId".
    std::optional<Record> project() const;
    QString stateWord() const;
    QString started() const;
    // From the second attempt on.
    std::optional<QString> attempt() const;
    // The last component of each published path, joined with ", "; empty when none.
    QString published() const;
    static QString lastComponents(const QStringList& paths);

    bool opensChat() const;
    std::optional<QUrl> notebookLink() const;
    bool offersFollowUp() const;
    bool offersPublish() const;
    // An accepted run while no notebook is connected.
    bool asksToConnect() const;
    bool canStop() const;

    // "Open chat & files": the run's chat opens in the window and the sheet closes.
    void openChat();
    // Reads the run again, then reloads the list.
    QCoro::Task<void> reload();
    // The list alone, after a follow-up was queued.
    QCoro::Task<void> reloadList();
    // The stop request, then a reload that keeps the stop's line.
    QCoro::Task<void> stop();
    void startStop();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> reloadKeeping(ScreenActivity::Keep keep);

    ResearchRequest m_context;
    Record m_run;
    bool m_connected;
    std::function<void()> m_close;
    Changed m_changed;
    ScreenActivity m_activity;
    NewestLoad m_loads;
};
