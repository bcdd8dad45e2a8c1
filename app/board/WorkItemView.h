#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/BoardAction.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>
#include <qcorotask.h>

// One work item of the board: what it is, the agent's question and the ways to answer it, the
// controls the server allows, and its recent timeline. Every action reloads the item and then
// the board; an action goes on to the end when the page is closed meanwhile.
class WorkItemView : public QObject
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;

    struct Control
    {
        QString title;
        BoardAction action;
        bool destructive = false;
    };

    // The timeline shows this many events at most, the latest ones.
    static constexpr int eventsShown = 30;

    WorkItemView(BoardRequest request, Record item, std::optional<QString> room, Changed changed,
                 QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const Record& item() const { return m_item; }
    const QList<Record>& events() const { return m_events; }
    const std::optional<Record>& stopping() const { return m_stopping; }
    bool mine() const;

    QString heading() const;
    QString chat() const;
    QString askedBy() const;
    QString agent() const;
    QString access() const;

    // The decision section: shown only while the item needs input.
    bool decides() const;
    QString decisionHeader() const;
    bool answers() const;
    bool allowsWrite() const;
    bool continues() const;
    const QString& answer() const { return m_answer; }
    void setAnswer(const QString& answer);
    bool canReply() const;

    QList<Control> controls() const;
    static QString eventLabel(const Record& event);
    static QString eventValue(const Record& event);
    QString stopTitle() const;

    void reload();
    QCoro::Task<void> load();
    // Runs one action on `target`, or on the item held.
    void send(BoardAction action, std::optional<Record> target = std::nullopt);
    // "Stop" asks first; the confirmation stops the very record held then.
    void askStop();
    void confirmStop();
    void cancelStop();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> act(BoardAction action, Record target);
    void take(const Record& answer);
    bool can(const char* flag) const;

    BoardRequest m_request;
    Record m_item;
    std::optional<QString> m_room;
    Changed m_changed;
    QString m_answer;
    ScreenActivity m_activity;
    ScreenActivity m_loading{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_load;
    QList<Record> m_events;
    std::optional<Record> m_stopping;
};
