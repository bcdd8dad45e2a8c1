#pragma once

#include "app/share/BackgroundAlertStore.h"
#include "app/share/SharedItems.h"
#include "client/api/SessionConfiguration.h"
#include "client/async/Clock.h"
#include "client/async/SerialChain.h"
#include "client/stores/ShareBox.h"
#include "client/stores/SharedDrop.h"
#include "client/stores/SignIn.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcorotask.h>

class BackgroundAlerts;
class Preferences;
class SecretStore;
class UserNotifications;

// What the receiver works with: the person's small settings ("handoff-owner",
// "handoff-imported", "background-alerts"), the secret store holding the saved sign-in, the
// desktop's notifications and the drop box (none when the system names no private folder).
struct HandoffServices
{
    Preferences& preferences;
    SecretStore& secrets;
    UserNotifications& notifications;
    std::optional<ShareBox> box;
    // The background check's client made from the saved sign-in, and its time.
    SessionConfiguration network = {};
    Clock& clock = Clock::system();
};

// The application's one receiver of what arrives from outside the main window: files opened
// with it become drops in the drop box, and taps on its notifications become a route. It keeps
// which sign-in owns the drops, and the main window of that sign-in takes what waits here.
class Handoff final : public QObject, public SharedItems
{
    Q_OBJECT

public:
    // A tapped notification: a chat id or "inbox", the key of the sign-in it was posted for, and
    // the desktop's leave for the window to take the focus, where the tap came with one.
    struct Route
    {
        QString target;
        QString owner;
        QString activation = {};
        friend bool operator==(const Route&, const Route&) = default;
    };
    // A file that could not be taken in, for the main window of its owner to show.
    struct Problem
    {
        std::optional<SignIn> owner;
        QString message;
        friend bool operator==(const Problem&, const Problem&) = default;
    };

    explicit Handoff(HandoffServices services, QObject* parent = nullptr);

    bool restoring() const override { return m_restoring; }
    void setRestoring(bool restoring) override { m_restoring = restoring; }
    void attach(Workspace& workspace) override;
    void signOut(bool expired) override;
    void open(const QUrl& file) override;

    // The sign-in of a workspace: its server origin, its account id and this client's id.
    static SignIn signInOf(const Workspace& workspace);
    static QString tooLarge();
    static QString storageFull();

    const std::optional<SignIn>& owner() const { return m_owner; }
    const std::optional<ShareBox>& box() const { return m_box; }
    int generation() const { return m_generation; }
    // Drops whose changed "drop.json" could not be written yet, by id.
    QHash<QString, SharedDrop>& unsaved() { return m_unsaved; }

    const std::optional<Route>& route() const { return m_route; }
    void setRoute(std::optional<Route> route);
    // Raised whenever the box changed in a way that calls for a new import pass.
    int arrivals() const { return m_arrivals; }
    void raiseArrivals();
    const std::optional<Problem>& problem() const { return m_problem; }
    void setProblem(std::optional<Problem> problem);
    // Opened files whose intake has not ended yet.
    int intakes() const { return m_intakes; }
    // Import passes run here one after another, never overlapping.
    SerialChain& imports() { return m_imports; }

    // A placed drop: its id joins the last 50 under "handoff-imported" and its folder goes.
    void finished(const SharedDrop& drop);
    QStringList imported() const;

    BackgroundAlertStore& alertStore() { return m_alertStore; }
    BackgroundAlerts& backgroundAlerts() const { return *m_backgroundAlerts; }
    UserNotifications& notifications() const { return m_notifications; }
    SecretStore& secrets() const { return m_secrets; }

    // A notification's user info: "chat" (a text) names the chat, anything else the Inbox.
    static Route routeOf(const QVariantMap& userInfo);

Q_SIGNALS:
    void routeChanged();
    void arrivalsChanged();
    void problemChanged();

private:
    QCoro::Task<void> intake(QUrl file, std::optional<SignIn> owner,
                             std::optional<QString> storedOwner, int generation, bool restoring);
    QCoro::Task<std::optional<SignIn>> savedOwner(std::optional<QString> storedOwner);

    Preferences& m_preferences;
    SecretStore& m_secrets;
    UserNotifications& m_notifications;
    std::optional<ShareBox> m_box;
    BackgroundAlertStore m_alertStore;
    BackgroundAlerts* m_backgroundAlerts;

    std::optional<SignIn> m_owner;
    int m_generation = 0;
    bool m_restoring = false;
    QHash<QString, SharedDrop> m_unsaved;

    std::optional<Route> m_route;
    int m_arrivals = 0;
    int m_intakes = 0;
    std::optional<Problem> m_problem;
    SerialChain m_imports{QStringLiteral("Importing shared items")};
};
