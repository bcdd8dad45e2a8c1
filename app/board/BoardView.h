#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/Board.h"
#include "client/actions/BoardAction.h"
#include "client/async/TaskSlot.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcorotask.h>
#include <utility>

// The agent work of one project in columns by stage, narrowed by chat and by who asked. Loads
// at once whenever it becomes active and 15 s after each completed load while it stays active;
// its one action moves queued work to the front. Failures stay on its own problem line.
class BoardView : public QObject
{
    Q_OBJECT

public:
    // One entry of a filter picker: its value and its label.
    using Choice = std::pair<QString, QString>;

    explicit BoardView(BoardRequest request, QObject* parent = nullptr);

    const BoardRequest& request() const { return m_request; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const Record& status() const { return m_status; }
    const std::optional<Record>& board() const { return m_board; }
    // Room id to title; of two rooms with the same id the first one stays.
    const QList<Choice>& rooms() const { return m_rooms; }
    std::optional<QString> roomTitle(const QString& id) const;

    enum class Shows
    {
        notOn,
        agentsOff,
        loading,
        board
    };
    Shows shows() const;

    const QString& room() const { return m_room; }
    void setRoom(const QString& room);
    const QString& asker() const { return m_asker; }
    void setAsker(const QString& asker);

    // The columns with only the items that pass the filters.
    QList<Board::Section> sections() const;
    // The unfiltered "queued" column, which the move-to-front rule always sees whole.
    QList<Record> queued() const;
    bool showsNoWork() const;
    // The "Chat" and "Asked by" picker entries after their empty first entries.
    QList<Choice> roomChoices() const;
    QList<Choice> askerChoices() const;
    QString details(const Record& item) const;
    // The priority the item's move-to-front button sets; none: no button.
    std::optional<qint64> front(const Record& item) const;

    // The "done" column shows this many items at most.
    static constexpr int doneShown = 20;

    void setActive(bool active);
    void refresh();
    QCoro::Task<void> load();
    void send(BoardAction action, Record item);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> poll(Cancellation cancellation);
    QCoro::Task<void> act(BoardAction action, Record item);
    bool mine(const QString& requester) const;

    BoardRequest m_request;
    ScreenActivity m_activity;
    // The loads run beside the actions: they never set the screen busy.
    ScreenActivity m_loading{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_statusLoad;
    NewestLoad m_boardLoad;
    NewestLoad m_roomsLoad;
    Record m_status;
    std::optional<Record> m_board;
    QList<Board::Section> m_sections;
    Board::Fronts m_fronts;
    QList<Choice> m_rooms;
    QString m_room;
    QString m_asker;
    bool m_active = false;
    TaskSlot m_poll{QStringLiteral("board poll")};
};
