#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include "client/api/Change.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>

class AdminAccount;

// "Run": one continuous run with its summary, milestones, steps newest first, and the controls
// it offers now. Stop and delete ask first; every control reloads the list, then this page; a
// deleted run, or a 403 on reload, closes the page.
class ContinuousRunView : public QObject
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;

    ContinuousRunView(BoardRequest request, Record run, Changed changed, QObject* parent = nullptr);

    const BoardRequest& request() const { return m_request; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const Record& run() const { return m_run; }
    const Record& detail() const { return m_detail; }
    QStringList commands() const;
    static QString label(const QString& command);
    // The steps of the last detail answer, the last one first.
    QList<Record> steps() const;
    static QString stepLine(const Record& step);

    const std::optional<QString>& confirm() const { return m_confirm; }
    QString confirmTitle() const;
    QString confirmAction() const;
    // Stop and delete wait for confirm(); the other commands run at once.
    void tap(const QString& command);
    void confirmed();
    void cancelConfirm();

    void reload();
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();
    // The page closes: the run was deleted or is out of reach.
    void dismiss();

private:
    void act(const QString& command);
    QCoro::Task<void> send(QString command);
    // Checked and built by the run's actions; throws their refusal.
    Change change(const QString& command) const;
    void loseAccess(const std::shared_ptr<AdminAccount>& admin, const std::exception_ptr& failure);

    BoardRequest m_request;
    Record m_run;
    Changed m_changed;
    Record m_detail;
    ScreenActivity m_activity;
    ScreenActivity m_loading{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_load;
    std::optional<QString> m_confirm;
};
