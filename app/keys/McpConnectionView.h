#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <QUrl>
#include <qcorotask.h>

// The page of one MCP connection: its state, and testing, signing in, editing, forgetting its
// sign-in and removing it. The record is the list's until an answer or a reload replaces it.
class McpConnectionView : public QObject
{
    Q_OBJECT

public:
    // Reloads the list page.
    using Callback = std::function<QCoro::Task<void>()>;

    // One sign-in sheet; every sign-in gets a new one.
    struct SignInPage
    {
        QString id;
        QUrl url;
    };

    McpConnectionView(KeysRequest context, Record connection, Callback changed,
                      std::function<void()> leave, QObject* parent = nullptr);

    const KeysRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    // The record was removed on the server; the page only waits to close.
    bool gone() const { return m_gone; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    const Record& connection() const { return m_connection; }
    QString status() const;
    QString transport() const;
    QString authentication() const;
    // None when the connection has no sign-in to start.
    std::optional<QString> signInTitle() const;
    bool offersForget() const;
    QString removeTitle() const;
    QString forgetTitle() const;
    QString forgetMessage() const;

    const std::optional<SignInPage>& signIn() const { return m_signIn; }

    void startTest();
    void startForget();
    void startSignIn();
    void startRemove();
    QCoro::Task<void> test();
    QCoro::Task<void> forget();
    QCoro::Task<void> signInNow();
    QCoro::Task<void> remove();
    // The sign-in sheet's outcome: true signed in, false failed, none closed by the person.
    QCoro::Task<void> finished(std::optional<bool> signedIn);
    // The edit sheet saved, with its note.
    QCoro::Task<void> saved(std::optional<QString> note);
    QCoro::Task<void> reload();

Q_SIGNALS:
    void changed();
    void signInChanged();

private:
    QCoro::Task<void> act(bool test, QString doneText);
    QCoro::Task<void> sendAction(bool test);
    QCoro::Task<void> askSignIn();
    QCoro::Task<void> sendRemove();
    void take(const Record& answer);
    void takeReloaded(const Record& answer);

    KeysRequest m_context;
    Record m_connection;
    Callback m_changed;
    std::function<void()> m_leave;
    ScreenActivity m_activity;
    bool m_gone = false;
    NewestLoad m_loads;
    std::optional<SignInPage> m_signIn;
};
