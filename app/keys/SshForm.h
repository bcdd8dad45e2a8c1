#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/SshDraft.h"

#include <QObject>
#include <qcorotask.h>

// The form of one SSH connection of a Git key: add or edit it, check the host's keys and trust
// them, or remove the connection.
class SshForm : public QObject
{
    Q_OBJECT

public:
    // `saved` runs after a successful save or removal, before the form asks to close.
    using Callback = std::function<QCoro::Task<void>()>;

    SshForm(KeysRequest context, Record key, std::optional<Record> editing, QList<Record> others,
            Callback saved, std::function<void()> close, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const SshDraft& draft() const { return m_draft; }
    void edit(const std::function<void(SshDraft&)>& change);
    const std::optional<Record>& editing() const { return m_editing; }
    QString title() const;
    // The jump host choices: (alias, id) of the other connections, the edited one left out.
    QList<std::pair<QString, QString>> jumpHosts() const;
    const QList<Record>& checked() const { return m_checked; }
    bool canCheck() const { return !m_draft.host.isEmpty(); }
    // The trust-first toggle shows only while no host keys are written.
    bool offersTrustFirst() const;
    QString removeTitle() const;
    QString removeMessage() const;

    // Writes the checked keys into the host keys and clears the list.
    void trustChecked();

    void startCheck();
    void startSave();
    void startRemove();
    QCoro::Task<void> check();
    QCoro::Task<void> save();
    QCoro::Task<void> remove();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> sendCheck();
    QCoro::Task<void> finish(std::function<Change()> build);
    QCoro::Task<void> send(std::function<Change()> build);

    KeysRequest m_context;
    Record m_key;
    std::optional<Record> m_editing;
    QList<Record> m_others;
    Callback m_saved;
    std::function<void()> m_close;
    ScreenActivity m_activity;
    SshDraft m_draft;
    QList<Record> m_checked;
    bool m_finished = false;
};
