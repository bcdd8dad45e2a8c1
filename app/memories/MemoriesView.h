#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/memories/MemoriesRequest.h"
#include "client/actions/MemoryAction.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// The facts and preferences agents remember, of the person or of one project: a paged list, a
// search, a new memory, the edit sheet, forget with undo, and the server's review queue.
// Every write reloads the first page, keeping its done line or problem.
class MemoriesView : public QObject
{
    Q_OBJECT

public:
    explicit MemoriesView(MemoriesRequest context, QObject* parent = nullptr);

    const MemoriesRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    const QList<Record>& memories() const { return m_memories; }
    const QList<Record>& review() const { return m_review; }
    const QString& next() const { return m_next; }
    // Set: the matches of a search are shown instead of the memories.
    const std::optional<QList<Record>>& results() const { return m_results; }
    const std::optional<Record>& forgotten() const { return m_forgotten; }
    bool showsNothingRemembered() const;

    const QString& query() const { return m_query; }
    // Typing does not search; clearing the field shows the memories again at once.
    void setQuery(const QString& query);
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    bool canRemember() const;

    // The edit sheet shows while a memory is being edited.
    const std::optional<Record>& editing() const { return m_editing; }
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool canSave() const;
    void edit(const Record& memory);
    void cancelEdit();

    // The answers offered for a review item, and its title.
    static QList<MemoryAction::Choice> answers(const Record& item);
    static QString question(const Record& item);

    // Started by the screen's controls; each runs on its own.
    void reload();
    void loadMore();
    void submitSearch();
    void remember();
    void forget(const Record& memory);
    void undoForget();
    void saveEdit();
    void decideItem(const QString& action, const Record& item);

    QCoro::Task<void> page(bool more, bool keeping);
    QCoro::Task<void> search(bool keeping);
    QCoro::Task<void> refresh();
    QCoro::Task<void> save(Record memory);
    QCoro::Task<void> decide(QString action, Record memory, Record other);

Q_SIGNALS:
    void changed();
    // The memories, the queue or the matches were replaced, or the runner started or stopped.
    void rowsChanged();

private:
    enum class Write
    {
        create,
        forget,
        restore
    };

    QCoro::Task<void> write(Write kind, Record memory, QString draft, QString doneLine);
    QCoro::Task<void> send(Write kind, Record memory, QString draft);
    QCoro::Task<void> fetchPage(quint64 number, bool more, Change request);
    QCoro::Task<void> fetchSearch(quint64 number, Change request);
    QCoro::Task<void> sendChange(Change request);

    MemoriesRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    QList<Record> m_memories;
    QList<Record> m_review;
    QString m_next;
    QString m_query;
    std::optional<QList<Record>> m_results;
    QString m_draft;
    std::optional<Record> m_editing;
    QString m_text;
    std::optional<Record> m_forgotten;
    quint64 m_pages = 0;
    quint64 m_searches = 0;
};
