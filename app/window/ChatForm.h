#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/Record.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Alerts;
class ChatList;
class VudiAPI;

// The form that creates a chat or a project, or changes a chat's settings. Each confirmation
// sends one request and hands the server's answer to `done`; the form never closes itself.
class ChatForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using Done = std::function<void(std::optional<Record>)>;
    enum class Mode
    {
        newProject,
        settings,
        newChat
    };
    // One entry of a picker: what it shows and the value it stands for.
    struct Choice
    {
        QString label;
        QString value;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // Sends with `api` for `account`, whose defaults a new chat starts from; a failure of
    // the save goes to `alerts`.
    ChatForm(VudiAPI& api, const Record& account, ChatList& chatList, Alerts& alerts,
             std::optional<QString> projectID, std::optional<Record> chat, bool createProject,
             Done done, QObject* parent = nullptr);

    const std::optional<Record>& chat() const { return m_chat; }
    Mode mode() const;
    QString title() const;
    QString confirmTitle() const;
    bool canConfirm() const;
    // The chat being edited is a Voda session.
    bool vodaChat() const;

    // Fields.
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& chatMode() const { return m_mode; }
    void setChatMode(const QString& mode);
    const QString& engine() const { return m_engine; }
    void setEngine(const QString& engine);
    const QString& model() const { return m_model; }
    // Another model resets the reasoning level, unless it is the chat's own model again.
    void setModel(const QString& model);
    const QString& thinking() const { return m_thinking; }
    void setThinking(const QString& thinking);
    bool memory() const { return m_memory; }
    void setMemory(bool memory);
    bool rurur() const { return m_rurur; }
    void setRurur(bool rurur);
    const QString& project() const { return m_project; }
    void setProject(const QString& project);
    // A save is running.
    bool busy() const { return m_activity.busy(); }
    // The last save's failure, shown at the top of the form until another one replaces it.
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    bool confirmMove() const { return m_confirmMove; }
    void setConfirmMove(bool confirmMove);

    // What the form offers.
    QList<Record> options() const;
    std::optional<Record> selectedModel() const;
    QList<Choice> projectChoices() const;
    QList<Choice> modelChoices() const;
    QList<Choice> thinkingChoices() const;
    bool showsProject() const;
    bool showsMemory() const;
    bool showsRurur() const;
    bool showsRururUpdate() const;

    // The request body of a chat save, with only what changed.
    QJsonObject chatBody() const;

    void cancel();
    // "Create" or "Save": a move into or out of a project asks first.
    void confirm();
    // "Move chat" in that question.
    void move();

Q_SIGNALS:
    void changed();
    void busyChanged();

private:
    QCoro::Task<void> save();
    // Sends the form's request; `result` belongs to the save awaiting it.
    QCoro::Task<void> send(std::optional<Record>& result);
    // Throws "This conversation is now read-only." when the chat may not be changed any more.
    void checkWritable() const;

    VudiAPI& m_api;
    const Record& m_account;
    ChatList& m_chatList;
    QPointer<Alerts> m_alerts;
    std::optional<QString> m_projectID;
    std::optional<Record> m_chat;
    bool m_createProject;
    Done m_done;

    QString m_name;
    QString m_mode = QStringLiteral("chat");
    QString m_engine = QStringLiteral("pi");
    QString m_model;
    QString m_thinking;
    bool m_memory = true;
    bool m_rurur = false;
    QString m_project;
    bool m_confirmMove = false;
    // The lines of the last save stay up while the next one runs.
    ScreenActivity m_activity;
};
