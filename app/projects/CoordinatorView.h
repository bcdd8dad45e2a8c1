#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/projects/ProjectsRequest.h"

#include <QObject>
#include <qcorotask.h>

// A project's coordinator: the one conversation that plans the project's work and hands it to
// agents. Without one the screen sets it up on the harness the person picks; with one it opens
// its conversation and its agents and progress.
class CoordinatorView : public QObject
{
    Q_OBJECT

public:
    struct Harness
    {
        QString label;
        QString value;
    };

    CoordinatorView(ProjectsRequest request, Record project, QObject* parent = nullptr);

    // The harnesses a new coordinator may run on, in the picker's order.
    static const QList<Harness>& harnesses();

    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // The set-up runs: the whole form is off.
    bool busy() const { return m_activity.busy(); }

    const Record& project() const { return m_project; }
    // The project's coordinator conversation, read from the chat list each time: the first
    // chat of the project in the list's order that coordinates it.
    std::optional<Record> chat() const;
    // The chat's "status" with "_" read as spaces and each word capitalised.
    static QString statusText(const Record& chat);

    const QString& harness() const { return m_harness; }
    void setHarness(QString harness);

    // The screen is shown again: the harness starts from the account's default.
    void show();
    void startSetUp();
    // Never throws; a failure is the problem line.
    QCoro::Task<void> setUp();
    // The coordinator opens in the main window and the sheet closes.
    void open();

Q_SIGNALS:
    void changed();
    // The sheet the screen stands in is to close.
    void closed();

private:
    QCoro::Task<void> send();

    ProjectsRequest m_request;
    Record m_project;
    ScreenActivity m_activity;
    QString m_harness;
};
