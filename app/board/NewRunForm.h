#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/ScreenActivity.h"

#include "client/api/Change.h"

#include <QObject>
#include <functional>
#include <qcorotask.h>

// "New run": a continuous run of the project, started at once or saved as a draft. The list
// reloads before the form closes; a 403 reloads it too, so its administrator rule applies.
class NewRunForm : public QObject
{
    Q_OBJECT

public:
    using Created = std::function<QCoro::Task<void>()>;

    NewRunForm(BoardRequest request, Created created, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // The models the "Model" picker offers, in the workspace's order.
    QList<Record> models() const;

    QString task;
    QString title;
    // A model id; the first model of the workspace when the form opens.
    QString model;
    qint64 minutes = 60;

    void create(bool start);

Q_SIGNALS:
    void changed();
    // Sent or saved: the sheet closes.
    void finished();

private:
    QCoro::Task<void> send(bool start);
    // Checked and built by the run's actions; throws their refusal.
    Change change(bool start) const;

    BoardRequest m_request;
    Created m_created;
    ScreenActivity m_activity;
};
