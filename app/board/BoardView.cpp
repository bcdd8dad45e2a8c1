/*
 * Keeps the state behind a project's board. A load asks for the server status, then the board,
 * then the room titles, and goes on only when the earlier answer was taken; each answer is stored
 * and announced through changed(). What a screen shows is derived from those stored answers and
 * the two filters without asking the server. An action is sent through the activity, which makes
 * the screen busy, and ends by loading everything again. The coroutines hold a QPointer to the
 * view and check it after a wait before touching members, since the view may be destroyed
 * meanwhile.
 */
#include "app/board/BoardView.h"

#include "app/board/BoardKey.h"
#include "app/kit/Composed.h"
#include "client/actions/ActionKit.h"
#include "client/api/Change.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Clock.h"
#include "client/text/TextRules.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr std::chrono::milliseconds pollInterval{15000};

QList<BoardView::Choice> sortedByName(QList<BoardView::Choice> choices)
{
    // The stable sort keeps choices with equal names in the order they came. Upper case sorts
    // before lower case, so "Zoo" comes before "apple".
    std::stable_sort(choices.begin(), choices.end(),
                     [](const BoardView::Choice& a, const BoardView::Choice& b) {
                         return a.second.compare(b.second, Qt::CaseSensitive) < 0;
                     });
    return choices;
}

// Of two rooms with the same id the first one stays.
QList<BoardView::Choice> roomTitles(const Record& answer)
{
    QList<BoardView::Choice> rooms;
    for (const Record& room : answer.records(key("rooms"))) {
        const QString id = room.text(key("id"));
        const bool seen =
            std::any_of(rooms.begin(), rooms.end(),
                        [&](const BoardView::Choice& known) { return known.first == id; });
        if (!seen)
            rooms.append({id, room.text(key("title"))});
    }
    return rooms;
}

} // namespace

BoardView::BoardView(BoardRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &BoardView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &BoardView::changed);
    // Only a set problem is copied to the visible line. A load clearing its own problem must not
    // wipe the message of a failed action; the end of load() decides when that goes.
    connect(&m_loading, &ScreenActivity::problemChanged, this, [this] {
        if (m_loading.problem())
            m_activity.setProblem(m_loading.problem());
    });
}

std::optional<QString> BoardView::roomTitle(const QString& id) const
{
    for (const Choice& room : m_rooms)
        if (room.first == id)
            return room.second;
    // None means an unknown room, which callers must tell apart from a room with an empty title.
    return std::nullopt;
}

BoardView::Shows BoardView::shows() const
{
    // Before the first status answer the record has no fields. Without this check its absent flags
    // would read as switched off, and the screen would open on the wrong notice instead of
    // loading.
    const bool answered = !m_status.fields().isEmpty();
    if (answered && !m_status.flag(key("enabled")))
        return Shows::notOn;
    if (answered && !m_status.flag(key("work")))
        return Shows::agentsOff;
    // A board taken by an earlier load stays on show while the next one runs.
    return m_board ? Shows::board : Shows::loading;
}

void BoardView::setRoom(const QString& room)
{
    m_room = room;
    Q_EMIT changed();
}

void BoardView::setAsker(const QString& asker)
{
    m_asker = asker;
    Q_EMIT changed();
}

QList<Board::Section> BoardView::sections() const
{
    if (!m_board)
        return {};
    // Filters a copy, so m_sections stays whole for queued() and the picker entries. A column that
    // loses all its items is still returned, empty.
    QList<Board::Section> kept = m_sections;
    for (Board::Section& section : kept) {
        QList<Record> passing;
        // An empty filter lets everything pass; with both set an item must match both.
        for (const Record& item : section.items)
            if ((m_room.isEmpty() || item.text(key("roomId")) == m_room) &&
                (m_asker.isEmpty() || item.text(key("requesterId")) == m_asker))
                passing.append(item);
        section.items = passing;
    }
    return kept;
}

QList<Record> BoardView::queued() const
{
    for (const Board::Section& section : m_sections)
        if (section.id == key("queued"))
            return section.items;
    return {};
}

bool BoardView::showsNoWork() const
{
    // With a filter set, empty columns only mean that nothing matches, not that the project has no
    // work.
    if (!m_room.isEmpty() || !m_asker.isEmpty())
        return false;
    const QList<Board::Section> shown = sections();
    return std::all_of(shown.begin(), shown.end(),
                       [](const Board::Section& section) { return section.items.isEmpty(); });
}

QList<BoardView::Choice> BoardView::roomChoices() const
{
    QList<Choice> choices;
    for (const Choice& room : m_rooms)
        choices.append({room.first, room.second});
    choices = sortedByName(choices);
    for (Choice& choice : choices)
        choice.second = composed(key("#%1"), {choice.second});
    return choices;
}

QList<BoardView::Choice> BoardView::askerChoices() const
{
    if (!m_board)
        return {};
    // Gathered from the unfiltered columns, so narrowing the board by one filter does not shorten
    // this list.
    QList<Choice> requesters;
    for (const Board::Section& section : m_sections) {
        for (const Record& item : section.items) {
            const QString id = item.text(key("requesterId"));
            // An empty id cannot be a choice, because the empty value stands for no filter.
            if (id.isEmpty())
                continue;
            const bool seen = std::any_of(requesters.begin(), requesters.end(),
                                          [&](const Choice& known) { return known.first == id; });
            if (!seen)
                requesters.append({id, item.text(key("requesterName"))});
        }
    }
    // Sorted by the raw names, before the replacements below. Requesters named "" and "Ann" come
    // out as "Someone", then "Ann", since the empty name sorts first.
    requesters = sortedByName(requesters);
    for (Choice& requester : requesters) {
        if (requester.second.isEmpty())
            requester.second = key("Someone");
        if (mine(requester.first))
            requester.second += key(" (you)");
    }
    return requesters;
}

QString BoardView::details(const Record& item) const
{
    // Work number 12 by the signed-in account with mode "write" gives the parts "#12", "asked by
    // you" and "changes files", with the room and the agent's profile between them. A room without
    // a known title and a requester without a name are left out; a mode other than "write" reads
    // as "read only".
    QStringList parts;
    parts.append(u'#' + QString::number(item.number(key("number")).value_or(0)));
    if (const std::optional<QString> title = roomTitle(item.text(key("roomId"))))
        parts.append(composed(key("#%1"), {*title}));
    const QString requester = item.text(key("requesterName"));
    if (!requester.isEmpty())
        parts.append(composed(key("asked by %1"),
                              {mine(item.text(key("requesterId"))) ? key("you") : requester}));
    parts.append(item.text(key("profileName"), key("Project agent")));
    parts.append(item.text(key("mode")) == key("write") ? key("changes files") : key("read only"));
    return joined(parts);
}

std::optional<qint64> BoardView::front(const Record& item) const
{
    // The server's permission on the item comes first; the number then comes from m_fronts, worked
    // out from the whole queue when the board was taken.
    if (!item.object(key("can")).flag(key("bump")))
        return std::nullopt;
    return m_fronts.of(item);
}

bool BoardView::mine(const QString& requester) const
{
    // The empty check keeps an item without a requester from matching an account whose id is
    // empty.
    return !requester.isEmpty() && requester == m_request.account().id();
}

void BoardView::setActive(bool active)
{
    // Repeated calls with the same value must not restart the poll, which would load again at
    // once.
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        m_poll.cancel();
        return;
    }
    m_poll.start([this](Cancellation cancellation) { return poll(std::move(cancellation)); });
}

QCoro::Task<void> BoardView::poll(Cancellation cancellation)
{
    const QPointer<BoardView> self(this);
    Clock& clock = *m_request.clock;
    while (self && !cancellation.isCancelled()) {
        co_await load();
        // The load may have outlasted the view or its active state, so both are checked before the
        // next sleep.
        if (!self || cancellation.isCancelled())
            co_return;
        co_await clock.sleep(pollInterval, cancellation);
    }
}

void BoardView::refresh()
{
    runDetached(load(), QStringLiteral("board load"));
}

QCoro::Task<void> BoardView::load()
{
    const QPointer<BoardView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    // Tells whether this call's own answer was taken. m_status and m_board cannot tell, as they
    // may still hold an older answer. It is shared with the callbacks and reset before each
    // further request.
    const auto took = std::make_shared<bool>(false);
    const std::function<void(const Record&)> takeStatus = [this, took](const Record& answer) {
        m_status = answer;
        *took = true;
        Q_EMIT changed();
    };
    const Change statusRequest = Change::get(key("/api/rooms/status"));
    co_await m_statusLoad.run(this, m_loading, ScreenActivity::Keep::nothing, statusRequest, api,
                              takeStatus);
    // The test of self has to stay first, because the later ones read members.
    if (!self || !*took || !m_status.flag(key("enabled")) || !m_status.flag(key("work")))
        co_return;

    if (!TextRules::isUuid(m_request.project)) {
        m_activity.setProblem(key("Project unavailable."));
        co_return;
    }
    *took = false;
    const std::function<void(const Record&)> takeBoard = [this, took](const Record& answer) {
        m_board = answer;
        // Read once a board: every redraw reads its columns, and every queued card asks for its
        // way to the front.
        m_sections = Board::sections(answer);
        // Must follow the line above: queued() reads m_sections.
        m_fronts = Board::Fronts(queued());
        *took = true;
        Q_EMIT changed();
    };
    const Change boardRequest = Change::get(Board::path(m_request.project));
    co_await m_boardLoad.run(this, m_loading, ScreenActivity::Keep::nothing, boardRequest, api,
                             takeBoard);
    if (!self || !*took)
        co_return;

    *took = false;
    const std::function<void(const Record&)> takeRooms = [this, took](const Record& answer) {
        m_rooms = roomTitles(answer);
        *took = true;
        Q_EMIT changed();
    };
    const QString project = m_request.project;
    const std::function<Change()> roomsRequest = [project] {
        return Change::get(key("/api/projects/") +
                           ActionKit::uuidSegment(project, key("Project unavailable.")) +
                           key("/rooms"));
    };
    co_await m_roomsLoad.run(this, m_loading, ScreenActivity::Keep::nothing, roomsRequest, api,
                             takeRooms);
    if (!self || !*took)
        co_return;
    // Reached only when all three answers were taken, so a message stays until a full load
    // succeeds. While an action is running its problem line is left alone.
    if (m_activity.problem() && !m_activity.busy())
        m_activity.setProblem(std::nullopt);
}

void BoardView::send(BoardAction action, Record item)
{
    m_activity.run([this, action, item] { return act(action, item); });
}

QCoro::Task<void> BoardView::act(BoardAction action, Record item)
{
    const QPointer<BoardView> self(this);
    // A new key for every action sent.
    const QString requestKey = TextRules::newUuid();
    const Change request = action.change(item, requestKey);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    // A failed send throws from here, so the reload below is skipped and the failure reaches the
    // activity that runs this task.
    co_await request.send(*api);
    if (!self)
        co_return;
    co_await load();
}
