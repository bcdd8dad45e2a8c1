#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class VudiAPI;

// "Manage": what a person manages around their coworkers, read only. Every scheduled routine
// with its next run, the lead agent that sets up a new one, the computers online, and the
// archived coworkers; every change happens on the screens it opens.
class TeamManage : public QObject
{
    Q_OBJECT

public:
    // A routine whose coworker is known, with that coworker.
    struct Scheduled
    {
        Record routine;
        Record agent;
    };

    TeamManage(std::shared_ptr<VudiAPI> api, ChatList& chatList, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    const QList<Record>& agents() const { return m_agents; }
    // None until loaded.
    const std::optional<QList<Record>>& routines() const { return m_routines; }

    // The first active lead agent.
    std::optional<Record> tavro() const;
    // Enabled first, then by the next run ("~" when there is none); ties keep the server's order.
    QList<Record> sorted() const;
    // `sorted`, without the routines of coworkers this list does not know.
    QList<Scheduled> scheduled() const;
    QList<Record> archived() const;

    // The coworker's name and the schedule, for the routine's second line.
    static QString caption(const Scheduled& scheduled);
    // "Paused", "Next " and when, or "On".
    static QString value(const Record& routine);
    // A server time as the abbreviated weekday, hour and minutes here; other text unchanged.
    static QString when(const QString& timestamp);

    bool vodaEnabled() const;
    // "1 of 3 online".
    QString computers() const;

    void reload();
    // Coworkers and routines together; either failing changes nothing shown. Never throws.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    ChatList& m_chatList;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    QList<Record> m_agents;
    std::optional<QList<Record>> m_routines;
};
