#pragma once

#include "app/kit/AccountRefresh.h"
#include "client/api/Record.h"

#include <QObject>
#include <exception>
#include <functional>

// The signed-in account as the administration screens see it: its administrator flag, the read
// that refreshes it, and the rule that a server refusal with HTTP 403 takes the flag away at
// once, so that every gated screen closes.
class AdminAccount : public QObject
{
    Q_OBJECT

public:
    AdminAccount(std::function<Record()> read, std::function<void(Record)> write,
                 AccountRefresh::Read refresh, QObject* parent = nullptr);

    Record account() const { return m_read(); }
    // A missing flag, or one that is not a boolean, is no administrator.
    bool isAdmin() const;
    QString id() const;
    const AccountRefresh::Read& refresh() const { return m_refresh; }

    // Turns "isAdmin" off when `failure` is a refusal by the server with HTTP 403; any other
    // failure changes nothing.
    void revokeOn(const std::exception_ptr& failure);

    // The account record was replaced.
    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    std::function<Record()> m_read;
    std::function<void(Record)> m_write;
    AccountRefresh::Read m_refresh;
};
