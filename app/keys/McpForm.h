#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/McpDraft.h"

#include <QObject>
#include <qcorotask.h>

// The form that adds or edits an MCP connection. A connection that does not sign in with OAuth
// is tested once saved; the test's outcome goes to the opener as a note.
class McpForm : public QObject
{
    Q_OBJECT

public:
    // Awaited after a successful save, with the test's note; then the form asks to close.
    using Saved = std::function<QCoro::Task<void>(std::optional<QString> note)>;

    McpForm(KeysRequest context, std::optional<Record> editing, Saved saved,
            std::function<void()> close, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const McpDraft& draft() const { return m_draft; }
    void edit(const std::function<void(McpDraft&)>& change);
    QString title() const;
    McpDraft::Kept keeps() const { return m_draft.keeps(m_editing); }
    // A new address drops what the server kept for the old one.
    bool warnsOfAddress() const;
    QString tokenTitle() const;
    QString secretTitle() const;
    QString headersPlaceholder() const;
    QString callbackFooter() const;
    bool offersLan() const;

    void startSave();
    QCoro::Task<void> save();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> send(std::shared_ptr<std::optional<QString>> note);

    KeysRequest m_context;
    std::optional<Record> m_editing;
    Saved m_saved;
    std::function<void()> m_close;
    ScreenActivity m_activity;
    McpDraft m_draft;
    bool m_saving = false;
};
