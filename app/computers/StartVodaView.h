#pragma once

#include "app/computers/ComputersRequest.h"
#include "client/actions/VodaSessionRequest.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <qcorotask.h>
#include <utility>

// The "New Pi session" form of one registered folder: the choices of the start, and the start
// itself. The request key is renewed by every change of a choice and kept by a failure, so a
// retry after a failure is the same request to the server.
class StartVodaView : public QObject
{
    Q_OBJECT
    // Its page is held by it: no leaving while a start is in flight.
    Q_PROPERTY(bool busy READ sending NOTIFY changed)

public:
    StartVodaView(ComputersRequest request, Record folder, QObject* parent = nullptr);

    const Record& folder() const { return m_folder; }
    // Shown only for a folder in a Git repository.
    bool offersWorktree() const;
    // Label and value of each model choice; "Default" is the empty value.
    QList<std::pair<QString, QString>> models() const;
    // Shown only when the account has a default for it, of any type.
    bool offersRurur() const;
    // The person's choice once made, else the account's default.
    bool rururShown() const;

    const QString& model() const { return m_model; }
    const QString& objective() const { return m_objective; }
    bool worktree() const { return m_worktree; }
    const std::optional<bool>& rurur() const { return m_rurur; }
    const QUuid& key() const { return m_key; }
    bool sending() const { return m_sending; }
    const std::optional<QString>& failure() const { return m_failure; }

    void setModel(const QString& model);
    void setObjective(const QString& objective);
    void setWorktree(bool worktree);
    void setRurur(bool rurur);

    // Sends the start and applies its answer; does nothing while a start is in flight.
    QCoro::Task<void> start();
    void startDetached();

Q_SIGNALS:
    void changed();

private:
    VodaSessionRequest::Start input() const;
    // The new chat, when the answer names a device session on this computer and folder.
    Record confirmed(const Record& answer, const QString& device) const;
    void succeed(const Record& answer, const Record& chat);
    void fail(const std::exception_ptr& error);
    void renewKey();
    void setSending(bool sending);

    ComputersRequest m_request;
    Record m_folder;
    QString m_model;
    QString m_objective;
    bool m_worktree = false;
    std::optional<bool> m_rurur;
    QUuid m_key = QUuid::createUuid();
    bool m_sending = false;
    std::optional<QString> m_failure;
};
