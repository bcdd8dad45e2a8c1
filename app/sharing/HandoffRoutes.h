#pragma once

#include "app/share/Handoff.h"
#include "app/sharing/HandoffRequest.h"
#include "client/api/Error.h"
#include "client/async/Cancellation.h"
#include "client/conversation/DraftFile.h"
#include "client/stores/SharedDrop.h"
#include "client/stores/SignIn.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// What connects one signed-in main window to what arrives from outside it: the drops waiting in
// the box become chat drafts, taps on notifications open their chat or the Inbox, the share
// targets are written when the window stops being active, and a failed file intake shows on
// the error line. Destinations wait while a sheet covers the window.
class HandoffRoutes : public QObject
{
    Q_OBJECT

public:
    struct Destination
    {
        SignIn owner;
        // None: the Inbox.
        std::optional<QString> chat;
        friend bool operator==(const Destination&, const Destination&) = default;
    };
    // The drop the waiting-item question is about.
    struct Stuck
    {
        SharedDrop drop;
        QString title;
        QString message;
        friend bool operator==(const Stuck&, const Stuck&) = default;
    };
    // Some of a drop's files could not be loaded; the chat got the rest.
    class Kept : public Error
    {
    public:
        using Error::Error;
    };
    // How the routes drive the window.
    struct Window
    {
        // Shows a chat: closes any sheet, lists the chat and selects it.
        std::function<void(const Record&)> open;
        std::function<void()> inbox;
        // Whether the application is in front; unset counts as in front.
        std::function<bool()> applicationActive = {};
        // Shows the window and asks for the focus, with the tap's activation token if any.
        std::function<void(const QString&)> bringForward = {};
    };
    // Loads one file of a drop into a draft file, off the GUI thread.
    using Loader = std::function<QCoro::Task<DraftFile>(QString path, bool textOnly)>;

    HandoffRoutes(Handoff& handoff, HandoffRequest request, Window window, Loader loader = {},
                  QObject* parent = nullptr);
    // Ends the minute loop; a check under way still runs to its end.
    ~HandoffRoutes() override;

    // The window is up: runs the import task and the reactions for their first values.
    void start(bool active, bool modal);
    // The window's scene became active or stopped being active.
    void setActive(bool active);
    bool active() const { return m_active; }
    // A sheet came up or went away.
    void setModal(bool modal);

    // This window's sign-in.
    SignIn signIn() const;

    void go(const Destination& destination);
    // The server's record of the chat with this id, proven to be that chat.
    QCoro::Task<Record> fetch(QString id);
    // Lists the chat unless it is listed.
    void registerChat(const Record& chat);
    // Places one drop into its chat, or a new one made for it.
    QCoro::Task<void> place(SharedDrop drop, SignIn owner);
    // One import pass over the waiting drops.
    QCoro::Task<void> importShares();
    void offerTargets();
    void follow();

    const std::optional<Destination>& queued() const { return m_queued; }
    const std::optional<Stuck>& stuck() const { return m_stuck; }
    const QSet<QString>& later() const { return m_later; }
    // The waiting-item question's answers; dismissing it in any other way is `dismiss`.
    void assign();
    void discard();
    void postpone();
    void dismiss();

    static QString contents(const SharedDrop& drop);
    static QString unavailable();
    static bool validChatId(const QString& id);

    // The question the window shows now: none while a sheet covers it.
    std::optional<Stuck> question() const;

Q_SIGNALS:
    // What question() gives may have changed.
    void questionChanged();

private:
    void runImportTask();
    void problemReaction();
    void setStuck(std::optional<Stuck> stuck);
    // Puts the question up unless another one is up.
    void ask(Stuck stuck);
    bool ownerIs(const SignIn& owner) const;
    QCoro::Task<void> lookUp(SignIn owner, QString target);
    QCoro::Task<bool> placeOrAsk(SharedDrop drop, SignIn signIn);

    Handoff& m_handoff;
    HandoffRequest m_request;
    Window m_window;
    Loader m_loader;
    bool m_active = false;
    bool m_covered = false;
    bool m_started = false;
    Cancellation m_loop;
    std::optional<Destination> m_queued;
    std::optional<Stuck> m_stuck;
    QSet<QString> m_later;
};
