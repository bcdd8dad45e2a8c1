#pragma once

#include "client/api/SessionConfiguration.h"
#include "client/async/Cancellation.h"
#include "client/async/SerialChain.h"
#include "client/stores/AlertLedger.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

struct Change;
class Clock;
class Handoff;
class Record;
class VudiAPI;

// The background check: once a minute while a signed-in main window is up, reads the chats,
// the coworkers and the Inbox, lets the alert ledger say what is news, stores the ledger and,
// while the application is not in front, posts a notification for each piece of news. Checks
// run one at a time in the order they were queued, whoever queued them.
class BackgroundAlerts : public QObject
{
    Q_OBJECT

public:
    // `network` and `clock` serve the client made from the saved sign-in while nobody is
    // signed in.
    BackgroundAlerts(Handoff& handoff, SessionConfiguration network, Clock& clock,
                     QObject* parent = nullptr);

    bool enabled() const;
    // Turns alerts on for the signed-in owner once the desktop allows notifications; the
    // sentence to show when it does not. Nothing is stored when the owner changed meanwhile.
    QCoro::Task<std::optional<QString>> enable();
    // Turns alerts off and takes back every notification; the sentence to show when that
    // could not be saved, and they stay on.
    std::optional<QString> disable();
    // Queues one check and ends once it has run; with `post` false it only updates the ledger.
    QCoro::Task<void> check(bool post);
    // The minute loop of a main window: a check at once, then one 60 s after the last ended,
    // until `cancellation`. `applicationActive` is read as each check is queued.
    QCoro::Task<void> loop(Cancellation cancellation, std::function<bool()> applicationActive);

    static QString refused();

private:
    QCoro::Task<void> run(bool post);
    // The ledger is still the one the check works on, for the signed-in owner if any.
    bool current(const AlertLedger& ledger) const;
    QCoro::Task<void> expired(std::exception_ptr error, std::optional<QString> cookie);

    Handoff& m_handoff;
    SessionConfiguration m_network;
    Clock& m_clock;
    SerialChain m_checks{QStringLiteral("A background alert check")};
};
